#pragma once
// The picture the desktop shows for the game's window (its title bar, the task switcher): a
// window left without one gets the desktop's generic icon.

#include <filesystem>
#include <string>

namespace vm {

class RenderSystem;

class WindowIcon {
  public:
    // Gives the window of a windowed run the PNG at `png`; false with `error` when the file
    // cannot be read. A run without a window has nothing to show it on and succeeds.
    static bool Set(RenderSystem& window, const std::filesystem::path& png, std::string& error);
};

}  // namespace vm
