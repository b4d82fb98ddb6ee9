// Joins the renderer and the UI to a run: the window or off-screen context (none headless), the
// window's events and the pace of its frames, the scenario commands `press` and `screenshot`,
// and the --screenshot picture at the end.

#include <filesystem>
#include <memory>

#include "app/frame_pacer.h"
#include "app/game_app.h"
#include "app/window_focus.h"
#include "engine/browser/browser.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/window_events.h"
#include "platform/window_icon.h"

namespace vm {

namespace {

bool SetUpRendering(GameApp& app, std::string& error) {
    std::shared_ptr<RenderSystem> rs;
    switch (app.options().mode) {
        case DisplayMode::Headless:
            rs = RenderSystem::CreateHeadless(app.options().width, app.options().height);
            break;
        case DisplayMode::Offscreen:
            rs = RenderSystem::CreateOffscreen(app.options().width, app.options().height, error);
            break;
        case DisplayMode::Windowed: {
            WindowOptions window;
            window.width = app.options().width;
            window.height = app.options().height;
            rs = RenderSystem::CreateWindowed(window, error);
            break;
        }
    }
    if (!rs) {
        return false;
    }
    if (app.options().screenshot && !rs->hasContext()) {
        error = "--screenshot needs a picture: use --offscreen or a window";
        return false;
    }
    app.scene().AddSystem(rs.get());
    UISystem::Reset();

    ScriptHost& host = app.scriptHost();
    host.press = [](GameObject& object, std::string& err) { return UISystem::Press(object, err); };
    host.screenshot = [rs](const std::filesystem::path& file, std::string& err) {
        if (!rs->SaveScreenshot(file.string(), err)) {
            err = "screenshot: " + err;
            return false;
        }
        Log::Message("Screenshot saved: " + file.string());
        return true;
    };
    // The UI takes the pointer until the input system brings its own pointer (which then feeds
    // the UI itself).
    if (!host.pointer) {
        host.pointer = [](Vector2 p, ScriptPointer action, std::string&) {
            const Vector2 pixels(p.x * static_cast<float>(Screen::width()),
                                 p.y * static_cast<float>(Screen::height()));
            UISystem::InjectPointer(pixels, action != ScriptPointer::Up);
            return true;
        };
    }
    GameApp* appPtr = &app;
    std::shared_ptr<WindowEvents> events;
    if (rs->mode() == RenderSystem::Mode::Windowed) {
        events = std::make_shared<WindowEvents>(*rs);
        // A page shows the icons its own files name.
        const auto content =
            Browser::active() ? std::nullopt : GameApp::FindContent(app.options().contentDir);
        if (content) {
            if (std::string iconError;
                !WindowIcon::Set(*rs, *content / "icons" / "vantry-mobbel-128.png", iconError)) {
                Log::Error("Window icon: " + iconError);
            }
        }
        auto pacer = std::make_shared<FramePacer>(*events, rs->vsync());
        events->onFocusChanged = [appPtr](bool focused) {
            HandleWindowFocus(appPtr->scene(), focused);
        };
        if (Browser::active()) {
            // The browser paces the frames (one per animation frame, none in a hidden tab).
            app.paceFrame = [] { return 0.0; };
            // A tab that was hidden pauses the run, as a lost focus does; nothing is drawn
            // while it stays hidden.
            app.pumpEvents = [appPtr, events, rs] {
                const bool open = events->Pump();
                if (Browser::TakeHidden()) {
                    HandleWindowFocus(appPtr->scene(), false);
                    if (events->visible()) {
                        HandleWindowFocus(appPtr->scene(), true);
                    }
                }
                rs->setSuspended(!events->visible());
                return open;
            };
        } else {
            app.paceFrame = [appPtr, pacer, events, rs] {
                const double interval = pacer->WaitForFrame(appPtr->scene());
                // A picture nobody can see is not worth drawing.
                rs->setSuspended(!events->visible());
                return interval;
            };
        }
        if (!app.pumpEvents) {
            app.pumpEvents = [events] { return events->Pump(); };
        }
    }
    if (app.options().screenshot) {
        const std::filesystem::path file = std::filesystem::absolute(*app.options().screenshot);
        app.OnFinish([rs, file](std::string& err) {
            if (!rs->SaveScreenshot(file.string(), err)) {
                err = "--screenshot: " + err;
                return false;
            }
            return true;
        });
    }
    app.OnShutdown([rs, events, appPtr] {
        appPtr->scene().RemoveSystem(rs.get());
        appPtr->paceFrame = nullptr;
        appPtr->pumpEvents = nullptr;
        if (events) {
            events->onFocusChanged = nullptr;
        }
        AudioListener::setPause(false);
        UISystem::Reset();
    });
    return true;
}

[[maybe_unused]] const bool kRegistered = (GameApp::AddSetup(&SetUpRendering), true);

}  // namespace

}  // namespace vm
