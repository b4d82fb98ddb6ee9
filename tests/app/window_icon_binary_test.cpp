// The game's window on a virtual display carries the game's icon for the desktop to show.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "game_process.h"

namespace {

namespace fs = std::filesystem;

TEST(RenderWindowIcon, TheWindowCarriesTheGamesIcon) {
    if (vm::test::RunShell("command -v xvfb-run && command -v xdotool && command -v xprop")
            .status != 0) {
        GTEST_SKIP()
            << "xvfb-run, xdotool or xprop is missing (scripts/install-deps installs them)";
    }
    const fs::path dir = fs::temp_directory_path() / ("vm-window-icon-" + std::to_string(getpid()));
    fs::remove_all(dir);
    // The window manager's view of it: the icon the window set on itself, read once it is shown
    // (and again for a while: the window may be on screen a moment before its icon is).
    const std::string inside =
        vm::test::GameCommand({"--frames", "3000", "--seed", "1", "--data-dir", dir.string()}) +
        " >/dev/null 2>&1 & game=$!; "
        "id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vantry Mobbel$' | head -n "
        "1); "
        "for i in $(seq 40); do line=$(xprop -id \"$id\" _NET_WM_ICON | head -n 1); "
        "case \"$line\" in *Icon*) break;; esac; sleep 0.25; done; echo \"$line\"; "
        "kill $game; wait $game; true";
    const vm::test::ProcessOutcome o = vm::test::RunShell(
        "ASAN_OPTIONS=detect_leaks=0 ALSOFT_DRIVERS=null SDL_VIDEODRIVER=x11 timeout 120 "
        "xvfb-run -a -s '-screen 0 1024x1024x24' sh -c " +
        vm::test::ShellQuote(inside) + " 2>&1");
    fs::remove_all(dir);
    EXPECT_NE(o.output.find("Icon (128 x 128)"), std::string::npos) << o.output;
}

}  // namespace
