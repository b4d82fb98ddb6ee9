#pragma once
// The page around the game in the browser build: the frame loop the browser drives, the
// IndexedDB copy of the data folder, the share sheet, and what the page and its tests are told
// (the game state's name, the first frame, a scenario's last line). On the desktop every call
// does nothing, so that callers need no build switches of their own.

#include <filesystem>
#include <functional>
#include <string>

namespace vm {

class Browser {
  public:
    // True in the browser build.
    static bool active();

    // Runs `frame` once per animation frame until it returns false; does not return to the
    // caller (the browser owns the loop from then on). Only in the browser.
    static void RunFrames(std::function<bool()> frame);

    // A file of the data folder was written: the page's IndexedDB copy is brought up to date.
    // One copy runs at a time; a write during it brings one more after it. Module.vmFlushed
    // counts the copies that finished.
    static void FilesChanged();

    // True when the tab was hidden at some time since the last call (a hidden tab gets no
    // frames, so the frame after it is the first to hear of it).
    static bool TakeHidden();

    // Offers a picture through the Web Share API where the browser has it, else downloads it;
    // false when neither could start.
    static bool SharePicture(const std::filesystem::path& file, const std::string& text);

    // Module.vmState for the page's tests, Module.onFirstFrame() once, and
    // Module.onScriptEnd(line) with a scenario's last line.
    static void SetState(const std::string& name);
    static void FirstFrameDrawn();
    static void ScriptEnded(const std::string& lastLine);
};

}  // namespace vm
