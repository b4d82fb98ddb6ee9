#include "platform/window_events.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "engine/render/inspector.h"
#include "platform/input.h"
#include "platform/rendering.h"

namespace vm {

namespace {

// Events that change nothing on the screen: a gamepad's resting stick jitters, sensors and
// batteries report, devices come and go. They must neither wake a waiting window nor count as
// a change, or a paused window with a pad plugged in would draw at the full rate.
bool IsNoise(const SDL_Event& e) {
    constexpr int kStickMoved = 8000;  // a quarter of the axis: a thumb, not jitter
    switch (e.type) {
        case SDL_CONTROLLERAXISMOTION:
            return std::abs(e.caxis.value) < kStickMoved;
        case SDL_JOYAXISMOTION:
        case SDL_JOYBALLMOTION:
        case SDL_JOYHATMOTION:
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
        case SDL_JOYBATTERYUPDATED:
        case SDL_CONTROLLERSENSORUPDATE:
        case SDL_CONTROLLERTOUCHPADMOTION:
        case SDL_SENSORUPDATE:
        case SDL_AUDIODEVICEADDED:
        case SDL_AUDIODEVICEREMOVED:
        case SDL_CLIPBOARDUPDATE:
        case SDL_KEYMAPCHANGED:
        case SDL_SYSWMEVENT:
            return true;
        default:
            return false;
    }
}

}  // namespace

WindowEvents::WindowEvents(RenderSystem& window) : window_(window) {}

bool WindowEvents::Pump() {
    auto* window = static_cast<SDL_Window*>(window_.nativeWindow());
    changes_ = 0;
    if (!window) {
        return true;
    }
    render::Inspector& inspector = render::InspectorOf(window_);
    // The input system hears each event as it arrives, before it is polled here.
    Input::SetMouseCaptured(inspector.takesMouse());
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        changes_ += IsNoise(e) ? 0 : 1;
        // The inspector follows the mouse and the keys; the mouse over its windows is kept from
        // the game by the capture above.
        inspector.HandleEvent(e);
        switch (e.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        NotifyFocus(false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        NotifyFocus(true);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        NotifyVisible(false);
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        NotifyVisible(true);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) {
                    break;
                }
                if (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
                    window_.ToggleFullscreen();
                    continue;  // not an Enter for the game
                }
                if (e.key.keysym.scancode == SDL_SCANCODE_F1) {
                    window_.SetInspectorVisible(!window_.inspectorVisible());
                    continue;
                }
                break;
            default:
                // Keys going up, the mouse, touches and controllers: the input system hears
                // them itself and hands the pointer on to the interface.
                break;
        }
    }
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    Screen::SetSize(dw, dh);
    return !quit_;
}

bool WindowEvents::Wait(double seconds, bool wakeOnEvent) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    if (!wakeOnEvent) {
        std::this_thread::sleep_until(end);
        return false;
    }
    for (;;) {
        SDL_Event next;
        while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            if (!IsNoise(next)) {
                return true;
            }
            // The input system heard it already, as every event, when it arrived.
            SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
        const double left =
            std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return false;
        }
        // Blocks in the system until an event arrives or the time is up (whole milliseconds,
        // plenty for a window with nothing to show). The event stays queued for Pump.
        if (SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(std::ceil(left * 1000)))) ==
            1) {
            return true;
        }
    }
}

int WindowEvents::refreshRate() const {
    auto* window = static_cast<SDL_Window*>(window_.nativeWindow());
    const int display = window ? SDL_GetWindowDisplayIndex(window) : -1;
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        return 0;
    }
    return mode.refresh_rate;
}

void WindowEvents::NotifyFocus(bool focused) {
    const bool was = this->focused();
    focused_ = focused;
    Report(was);
}

void WindowEvents::NotifyVisible(bool visible) {
    const bool was = focused();
    visible_ = visible;
    Report(was);
}

void WindowEvents::Report(bool wasFocused) {
    if (focused() != wasFocused && onFocusChanged) {
        onFocusChanged(focused());
    }
}

}  // namespace vm
