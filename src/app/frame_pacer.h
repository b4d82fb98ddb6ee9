#pragma once
// How often a windowed run draws. Playing, it keeps to the display: the buffer swap waits for
// the refresh where the driver can, otherwise a limiter holds the display's rate (60 Hz when it
// does not say). A paused run and the game-over screen show nothing new unless the player does
// something, so once they have settled they draw at a low rate and at once on an event; a
// window off the screen draws next to never.

#include <chrono>
#include <optional>

namespace vm {

class Scene;
class WindowEvents;

class FramePacer {
  public:
    struct State {
        bool visible = true;     // shown and not minimised
        bool idle = false;       // a paused run or the game-over screen
        double sinceChange = 0;  // seconds since the last event or change of `idle`/`visible`
        bool vsync = false;      // the swap waits for the display
        int refreshRate = 0;     // Hz, 0 when unknown
    };
    struct Pacing {
        double interval = 0;     // seconds from one frame's start to the next
        double minInterval = 0;  // an event starts the next frame early, but not before this
        bool wakeOnEvent = false;
    };
    // The decision alone, for any state.
    static Pacing Decide(const State& state);

    // A paused run or the game-over screen: only the player changes what it shows.
    static bool IsIdle(Scene& scene);

    FramePacer(WindowEvents& events, bool vsync);
    // Waits until the next frame is due; a windowed run calls it before each frame. Returns the
    // interval it paced to, so that the frame counts all of a deliberate wait as game time.
    double WaitForFrame(Scene& scene);

  private:
    using Clock = std::chrono::steady_clock;
    WindowEvents& events_;
    bool vsync_;
    int refreshRate_;
    std::optional<Clock::time_point> lastFrame_;
    Clock::time_point lastChange_;
    bool lastIdle_ = false;
    bool lastVisible_ = true;
};

}  // namespace vm
