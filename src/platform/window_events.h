#pragma once
// The window's own events, taken from the system once a frame before the game's: closing,
// resizing, focus, minimising and showing, Alt+Enter (fullscreen) and F1 (the inspector). The
// pointer is the input system's, which hands it on to the interface; the mouse over the
// inspector's windows the game never sees. Between frames it can wait for the next event, so a
// window with nothing to show sleeps.

#include <functional>

namespace vm {

class RenderSystem;

class WindowEvents {
  public:
    // `window` is the render system of a windowed run and outlives this.
    explicit WindowEvents(RenderSystem& window);
    WindowEvents(const WindowEvents&) = delete;
    WindowEvents& operator=(const WindowEvents&) = delete;

    // Handles everything that arrived since the last call; false once the player asked to
    // close the window.
    bool Pump();
    // Sleeps until `seconds` have passed or, when `wakeOnEvent`, an event arrives (left in the
    // queue for the next Pump). True when an event is waiting.
    bool Wait(double seconds, bool wakeOnEvent);

    // The window is on screen: shown, not minimised.
    bool visible() const { return visible_; }
    // The player's input reaches the window and it is on screen.
    bool focused() const { return focused_ && visible_; }
    // How many events the last Pump handled that may change the picture (input, exposure,
    // resizing, focus): a quiet window has none.
    int changes() const { return changes_; }
    // The display's refresh rate in Hz, 0 when it does not say.
    int refreshRate() const;

    // Called with false when the window loses focus or leaves the screen and true when it is
    // back, once per real change.
    std::function<void(bool focused)> onFocusChanged;
    // Reports the focus (what Pump does for the window's own focus events).
    void NotifyFocus(bool focused);
    void NotifyVisible(bool visible);

  private:
    void Report(bool wasFocused);

    RenderSystem& window_;
    bool quit_ = false;
    bool focused_ = true;
    bool visible_ = true;
    int changes_ = 0;
};

}  // namespace vm
