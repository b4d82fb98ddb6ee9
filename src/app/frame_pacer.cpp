#include "app/frame_pacer.h"

#include <algorithm>
#include <string>

#include "flow/GameManager.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/window_events.h"

namespace vm {

namespace {

constexpr int kFallbackRate = 60;
// Long enough for a panel's entrance and a button's press to play at the full rate.
constexpr double kSettleSeconds = 1.0;
constexpr double kIdleInterval = 1.0 / 4;
constexpr double kHiddenInterval = 0.5;
// Where the swap waits for the display the limiter is only a guard against drivers that take
// the swap interval and then do not wait; it must never be the one that paces.
constexpr double kVsyncGuard = 0.9;

}  // namespace

FramePacer::Pacing FramePacer::Decide(const State& state) {
    // A rate a display cannot have means the system did not know.
    const int rate =
        state.refreshRate >= 20 && state.refreshRate <= 500 ? state.refreshRate : kFallbackRate;
    const double frame = 1.0 / rate;
    const double active = state.vsync ? frame * kVsyncGuard : frame;
    if (!state.visible) {
        return {kHiddenInterval, active, true};
    }
    if (state.idle && state.sinceChange >= kSettleSeconds) {
        return {kIdleInterval, active, true};
    }
    return {active, active, false};
}

bool FramePacer::IsIdle(Scene& scene) {
    // Asked every windowed frame: the registered manager, not a search of the scene.
    GameManager* manager = GameManager::instance();
    if (!manager || &manager->gameObject().scene() != &scene) {
        return false;
    }
    const GameState state = manager->GameState();
    return state == GameState::Paused || state == GameState::GameOver;
}

FramePacer::FramePacer(WindowEvents& events, bool vsync)
    : events_(events),
      vsync_(vsync),
      refreshRate_(events.refreshRate()),
      lastChange_(Clock::now()) {
    Log::Message(std::string("Frame pacing: ") + (vsync ? "vsync" : "no vsync") + ", display " +
                 (refreshRate_ > 0 ? std::to_string(refreshRate_) + " Hz" : "rate unknown"));
}

double FramePacer::WaitForFrame(Scene& scene) {
    const Clock::time_point now = Clock::now();
    const bool idle = IsIdle(scene);
    if (idle != lastIdle_ || events_.visible() != lastVisible_ || events_.changes() > 0) {
        lastChange_ = now;
    }
    lastIdle_ = idle;
    lastVisible_ = events_.visible();
    if (!lastFrame_) {
        lastFrame_ = now;
        return 0;
    }
    State state;
    state.visible = events_.visible();
    state.idle = idle;
    state.sinceChange = std::chrono::duration<double>(now - lastChange_).count();
    state.vsync = vsync_;
    state.refreshRate = refreshRate_;
    const Pacing pacing = Decide(state);

    using Seconds = std::chrono::duration<double>;
    const auto due =
        *lastFrame_ + std::chrono::duration_cast<Clock::duration>(Seconds(pacing.interval));
    const auto earliest =
        *lastFrame_ + std::chrono::duration_cast<Clock::duration>(Seconds(pacing.minInterval));
    if (now < earliest) {
        events_.Wait(Seconds(earliest - now).count(), false);
    }
    bool woken = false;
    if (const auto at = Clock::now(); at < due) {
        woken = events_.Wait(Seconds(due - at).count(), pacing.wakeOnEvent);
    }
    // Counting from the time the frame was due keeps the rate exact despite the sleep's small
    // overshoot; a frame that came late (or early, for an event) counts from when it started.
    const auto start = Clock::now();
    const bool onTime = !woken && start >= due && start - due < due - *lastFrame_;
    lastFrame_ = onTime ? due : start;
    return pacing.interval;
}

}  // namespace vm
