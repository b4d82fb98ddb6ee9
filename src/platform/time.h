#pragma once
// Frame time, game time and time scale, and routines: C++20 coroutines that wait for the next
// frame, the end of the frame, or some seconds of scaled or real time.

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "platform/coroutine.h"

namespace vm {

class Time {
  public:
    // Scaled seconds of the current frame (0 while the time scale is 0).
    static float deltaTime();
    static float unscaledDeltaTime();
    // Scaled seconds since the scene started.
    static float time();
    static float unscaledTime();
    static float timeScale();
    static void setTimeScale(float scale);
    static float fixedDeltaTime();
    static int64_t frameCount();
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);

    // The scene's frame loop advances the clocks; tests may reset them.
    static void BeginFrame(float unscaledDelta);
    static void Reset();
};

// ---- routines -------------------------------------------------------------------------------

struct NextFrame {};
struct EndOfFrame {};
struct WaitSeconds {
    float seconds;
};
struct WaitSecondsRealtime {
    float seconds;
};
struct WaitUntil {
    std::function<bool()> condition;
};

enum class WaitKind { None, NextFrame, EndOfFrame, ScaledTime, RealTime, Until, Child };

class Routine {
  public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double wakeTime = 0;       // for the timed waits
        int64_t suspendFrame = 0;  // a wait never ends in the frame it began
        std::function<bool()> condition;
        coro::coroutine_handle<promise_type> child;
        coro::coroutine_handle<> continuation;  // the routine awaiting this one, if any
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        coro::suspend_always await_transform(NextFrame);
        coro::suspend_always await_transform(EndOfFrame);
        coro::suspend_always await_transform(WaitSeconds w);
        coro::suspend_always await_transform(WaitSecondsRealtime w);
        coro::suspend_always await_transform(WaitUntil w);
        // Awaiting another routine runs it to completion first.
        coro::suspend_always await_transform(Routine child);
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    Handle Release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

  private:
    void Reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

}  // namespace vm
