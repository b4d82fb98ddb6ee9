#include "platform/window_icon.h"

#include <SDL2/SDL.h>
#include <stb/stb_image.h>

#include <memory>

#include "platform/rendering.h"

namespace vm {

bool WindowIcon::Set(RenderSystem& window, const std::filesystem::path& png, std::string& error) {
    auto* sdlWindow = static_cast<SDL_Window*>(window.nativeWindow());
    if (!sdlWindow) {
        return true;
    }
    int w = 0, h = 0, channels = 0;
    const std::unique_ptr<unsigned char, decltype(&stbi_image_free)> pixels(
        stbi_load(png.c_str(), &w, &h, &channels, 4), &stbi_image_free);
    if (!pixels) {
        error = "cannot read " + png.string() + ": " + stbi_failure_reason();
        return false;
    }
    // The bytes are R, G, B, A in memory whatever the machine's byte order.
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.get(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32),
        &SDL_FreeSurface);
    if (!surface) {
        error = std::string("cannot make the icon's surface: ") + SDL_GetError();
        return false;
    }
    // SDL copies the pixels: both may go once it returns.
    SDL_SetWindowIcon(sdlWindow, surface.get());
    return true;
}

}  // namespace vm
