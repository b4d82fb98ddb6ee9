// The render system: the window and context (or none, headless), the frame's cameras, screenshots.

#include <SDL2/SDL.h>
#include <stb/stb_image_write.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gfx/overlay.h"
#include "engine/render/backend.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace vm {

using namespace render;

namespace {

// Creates a render system as headless, offscreen or windowed and draws each frame into an
// off-window target, which is then copied to the window or read back for pictures. Creation starts
// SDL video, constructs the system, then makes the window and initialises the backend; a failure
// after construction returns null and lets the destructor undo the rest. A frame runs texture
// cameras, screen cameras, UI and inspector in that order, so each stage can use or cover the ones
// before it. Camera::Render reaches the same backend through the shared instance pointer, which is
// how code without a system in hand draws.
RenderSystem* gInstance = nullptr;

}  // namespace

// ---- the system -----------------------------------------------------------------------------

RenderSystem::RenderSystem(Mode mode) : mode_(mode), backend_(std::make_unique<Backend>()) {
    if (gInstance) {
        Log::Error("render: a second render system replaces the first");
    }
    // The newest system takes the pointer even after the error above; an earlier one lives on with
    // its owner, but Instance() no longer finds it.
    gInstance = this;
}

RenderSystem::~RenderSystem() {
    // Only the modes that went through StartVideo have a subsystem to give back. This also runs
    // when creation fails half way, so Shutdown has to cope with a missing window or an incomplete
    // Init, and it goes first while SDL video is still up.
    if (mode_ != Mode::Headless) {
        backend_->Shutdown();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Destroying a system that was already replaced must leave the newer one registered.
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

RenderSystem* RenderSystem::Instance() {
    return gInstance;
}

std::unique_ptr<RenderSystem> RenderSystem::CreateHeadless(int width, int height) {
    // The size is still recorded, so code asking Screen for dimensions gets an answer although
    // nothing will be drawn.
    Screen::SetSize(width, height);
    return std::unique_ptr<RenderSystem>(new RenderSystem(Mode::Headless));
}

namespace {
// The allocator's policy for a process that renders. Mesa's software rasteriser runs a thread
// per core, and glibc gives each thread that allocates an arena of its own, whose freed memory
// stays with it; and once a large block (a picture, a target, a buffer) has been freed, glibc
// raises the size it maps directly and serves the next ones from those arenas, where they
// fragment. A windowed game then grew run after run. A few arenas and a fixed threshold keep
// large blocks mapped and handed back when freed, and the memory flat.
void BoundAllocatorGrowth() {
#if defined(__GLIBC__)
    // A static initialiser runs once per process, however many render systems are created.
    static const bool done = [] {
        mallopt(M_ARENA_MAX, 2);
        // Setting the threshold explicitly is what turns off glibc's own raising of it. The limit
        // is 131072 bytes, so a 1920×1080 RGB read-back of 6220800 bytes lies far above it.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        return true;
    }();
    (void)done;
#endif
}

bool StartVideo(const char* driver, std::string& error) {
    BoundAllocatorGrowth();
    // The last argument overwrites a driver already set in the environment, and the value stays
    // for the process: a later windowed start would inherit "offscreen" and be refused by the
    // driver check in CreateWindowed.
    if (driver) {
        // An unset driver tries Wayland first; offscreen runs must not depend on a display.
        SDL_setenv("SDL_VIDEODRIVER", driver, 1);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    return true;
}
}  // namespace

std::unique_ptr<RenderSystem> RenderSystem::CreateOffscreen(int width, int height,
                                                            std::string& error) {
    if (!StartVideo("offscreen", error)) {
        return nullptr;
    }
    // From here on the returned pointer owns everything, so the early returns below need no
    // cleanup of their own.
    std::unique_ptr<RenderSystem> rs(new RenderSystem(Mode::Offscreen));
    Backend& b = *rs->backend_;
    b.window = SDL_CreateWindow("Vantry Mobbel", 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (!b.window) {
        error = std::string("cannot create an off-screen surface: ") + SDL_GetError();
        return nullptr;
    }
    if (!b.Init(error)) {
        return nullptr;
    }
    Screen::SetSize(width, height);
    return rs;
}

std::unique_ptr<RenderSystem> RenderSystem::CreateWindowed(const WindowOptions& options,
                                                           std::string& error) {
    if (!StartVideo(nullptr, error)) {
        return nullptr;
    }
    // A window nobody can see (and nobody can close) is no window.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
        // No system exists yet whose destructor would balance StartVideo, so it is done by hand.
        // The driver's name was copied into a string beforehand and stays valid for the message.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error =
            "no display for a window (video driver " + driver + "); use --offscreen or --headless";
        return nullptr;
    }
    std::unique_ptr<RenderSystem> rs(new RenderSystem(Mode::Windowed));
    Backend& b = *rs->backend_;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    b.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!b.window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    if (!b.Init(error)) {
        return nullptr;
    }
    // Needs the context Init made current. The interval is read back as well, since a driver may
    // accept the request without honouring it.
    b.vsync = SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() == 1;
    if (options.fullscreen) {
        rs->ToggleFullscreen();
    }
    // Asked for after the fullscreen switch, and in pixels rather than window units: a 1280×720
    // window on a display scaled by 2 has a 2560×1440 drawable.
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(b.window, &dw, &dh);
    Screen::SetSize(dw, dh);
    return rs;
}

void RenderSystem::ToggleFullscreen() {
    if (mode_ != Mode::Windowed) {
        return;
    }
    // Borderless at the desktop's own resolution: no mode switch, and the drawable size (read
    // back after every pump) follows.
    const bool want = !backend_->fullscreen;
    if (SDL_SetWindowFullscreen(backend_->window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Error(std::string("render: cannot change fullscreen: ") + SDL_GetError());
        return;
    }
    // Stored only once SDL has agreed, so after a failure the next toggle tries the same change
    // again.
    backend_->fullscreen = want;
}

std::string RenderSystem::deviceName() const {
    if (!hasContext()) {
        return {};
    }
    // glGetString answers only for a current context; a null answer shows as "?".
    SDL_GL_MakeCurrent(backend_->window, backend_->context);
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(renderer ? renderer : "?") + ", " + (version ? version : "?");
}

bool RenderSystem::fullscreen() const {
    return backend_->fullscreen;
}

void* RenderSystem::nativeWindow() const {
    // An offscreen system has an SDL window too, but callers get null for it.
    return mode_ == Mode::Windowed ? backend_->window : nullptr;
}

bool RenderSystem::vsync() const {
    return backend_->vsync;
}

void RenderSystem::SetInspectorVisible(bool visible) {
    Backend& b = *backend_;
    // Only showing needs a context; hiding falls through and works in any mode.
    if (visible && !hasContext()) {
        Log::Message("inspector: nothing to draw on without a picture (headless)");
        return;
    }
    // Set up on first showing, so runs that never open the inspector skip the cost. If Init fails,
    // both the ready flag and the visibility stay as they were, and the next request tries again.
    if (visible && !b.inspectorReady) {
        SDL_GL_MakeCurrent(b.window, b.context);
        std::string error;
        if (!b.inspector.Init(mode_ == Mode::Windowed ? b.window : nullptr, b.context, error)) {
            Log::Error(error);
            return;
        }
        b.inspectorReady = true;
    }
    b.inspector.setVisible(visible);
}

bool RenderSystem::inspectorVisible() const {
    return backend_->inspector.visible();
}

void RenderSystem::InspectorSelect(GameObject* object) {
    backend_->inspector.Select(object);
}

GameObject* RenderSystem::inspectorSelection() const {
    return backend_->inspector.selection();
}

render::Inspector& render::InspectorOf(RenderSystem& system) {
    return system.backend().inspector;
}

void RenderSystem::OnLateUpdate() {
    if (!Scene::HasCurrent()) {
        return;
    }
    // Trails advance with the update rather than in RenderFrame, so a suspended display or an
    // extra frame for a screenshot does not change their pace.
    for (TrailRenderer* t : TrailRenderer::all()) {
        t->Step();
    }
}

void RenderSystem::OnRender() {
    // Suspending stops only this regular call; SaveScreenshot calls RenderFrame directly and can
    // still draw.
    if (!suspended_) {
        RenderFrame();
    }
}

void RenderSystem::RenderFrame() {
    if (mode_ == Mode::Headless || !Scene::HasCurrent()) {
        // Labels are dropped even when no frame is drawn, or they would carry over into later
        // ones.
        UISystem::ClearDebugLabels();
        return;
    }
    Backend& b = *backend_;
    SDL_GL_MakeCurrent(b.window, b.context);
    // Counted afresh in the backend and copied to stats_ at the end, so readers see the totals of
    // a finished frame.
    b.stats = {};
    const int w = Screen::width(), h = Screen::height();
    b.EnsureTarget(b.screen, w, h);
    bool first = true;
    // One walk of the scene for its cameras, not one a pass.
    std::vector<Camera*>& cameras = b.cameras;
    Camera::AllCameras(cameras);
    // Cameras with a target texture go first, so that screen cameras can show this frame's picture
    // of them.
    for (Camera* cam : cameras) {
        if (cam->targetTexture) {
            b.RenderCamera(*cam, true);
        }
    }
    for (Camera* cam : cameras) {
        // Only the first screen camera is passed true. With A drawing to a texture and B and C to
        // the screen, the calls are A true, B true, C false, and C adds to B's picture.
        if (!cam->targetTexture) {
            b.RenderCamera(*cam, first);
            first = false;
        }
    }
    // The camera passes may have left another framebuffer or viewport set.
    glBindFramebuffer(GL_FRAMEBUFFER, b.screen.fbo);
    glViewport(0, 0, w, h);
    if (first) {
        // No camera draws the screen: a calm sky colour rather than black.
        glClearColor(0.55f, 0.78f, 0.95f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    b.uiBatch.Clear();
    const Vector2 size(static_cast<float>(w), static_cast<float>(h));
    gfx::CollectCanvases(nullptr, size, b.uiBatch);
    gfx::CollectDebugLabels(size, b.uiBatch);
    // The projection puts the origin at the bottom left with y upward, in pixels: at 1280×720 the
    // point (640, 360) lands in the centre.
    b.DrawBatch(b.uiBatch, glm::ortho(0.0f, size.x, 0.0f, size.y), false);
    UISystem::ClearDebugLabels();
    // Drawn after the UI to lie on top, and before the copy below so that window and screenshots
    // both show it. Unscaled time keeps it responsive while game time is slowed or stopped.
    if (b.inspector.visible()) {
        b.inspector.Draw(Scene::Current(), w, h, Time::unscaledDeltaTime());
    }

    if (mode_ == Mode::Windowed) {
        // The copy is one to one. Keeping the frame in its own target lets ReadScreen work after
        // the swap, when the back buffer's contents are undefined.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, b.screen.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(b.window);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    b.rendered = true;
    stats_ = b.stats;
}

void Camera::Render() {
    RenderSystem* rs = RenderSystem::Instance();
    if (rs && rs->hasContext() && Scene::HasCurrent()) {
        rs->backend().RenderCamera(*this, true);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    if (!targetTexture) {
        return;
    }
    // Without a context the picture is the clear colour, over the camera's part of the target.
    const Color c = clearFlags == CameraClearFlags::Sky ? skyHorizonColor : backgroundColor;
    const int tw = targetTexture->width();
    auto& px = targetTexture->cpuPixels();
    // Three bytes a pixel. At an unchanged size resize keeps the old bytes, so pixels outside this
    // camera's rectangle survive and several cameras can share a target.
    px.resize(static_cast<size_t>(tw) * static_cast<size_t>(targetTexture->height()) * 3);
    // The index below holds only for a rectangle inside the target. With a width of 4, pixel (3,
    // 2) starts at byte (2 * 4 + 3) * 3 = 33.
    const PixelRect vp = pixelRect();
    for (int y = vp.y; y < vp.y + vp.height; ++y) {
        for (int x = vp.x; x < vp.x + vp.width; ++x) {
            const size_t i =
                (static_cast<size_t>(y) * static_cast<size_t>(tw) + static_cast<size_t>(x)) * 3;
            // Clamping comes first because a channel above 1 would wrap in the cast; 0.5 becomes
            // 128.
            px[i] = static_cast<uint8_t>(std::lround(Clamp01(c.r) * 255));
            px[i + 1] = static_cast<uint8_t>(std::lround(Clamp01(c.g) * 255));
            px[i + 2] = static_cast<uint8_t>(std::lround(Clamp01(c.b) * 255));
        }
    }
}

bool RenderSystem::ReadScreen(std::vector<uint8_t>& rgb, int& width, int& height) {
    if (mode_ == Mode::Headless || !backend_->screen.fbo) {
        return false;
    }
    Backend& b = *backend_;
    SDL_GL_MakeCurrent(b.window, b.context);
    width = b.screen.w;
    height = b.screen.h;
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, b.screen.fbo);
    // Rows must be packed: by default GL pads them to 4 bytes, and a row 5 pixels wide would take
    // 16 bytes instead of the 15 the buffer allows.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ReadRgb(0, 0, width, height, rgb.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

bool RenderSystem::SaveScreenshot(const std::string& path, std::string& error) {
    if (mode_ == Mode::Headless) {
        error = "no picture in headless mode (use --offscreen)";
        return false;
    }
    // An earlier frame is saved as it stands, not redrawn. Without a current scene RenderFrame
    // draws nothing, and ReadScreen then reports failure if no target exists.
    if (!backend_->rendered) {
        RenderFrame();
    }
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    if (!ReadScreen(rgb, w, h)) {
        error = "nothing has been rendered yet";
        return false;
    }
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        // A failure here is not reported by itself; the write below then fails and gives the
        // error.
        std::filesystem::create_directories(parent, ec);
    }
    const int stride = w * 3;
    // GL returns the bottom row first and PNG wants the top one, so writing starts at the last row
    // and steps backwards: for 4×3 pixels at byte 24, then 12, then 0.
    if (!stbi_write_png(path.c_str(), w, h, 3,
                        rgb.data() + static_cast<size_t>(stride) * static_cast<size_t>(h - 1),
                        -stride)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace vm
