/*
 * Saves a screenshot when Q is pressed. Update builds the full path at the key press, and a
 * coroutine writes the file at the end of the frame and records the outcome in lastFile_.
 */
#include "capture/TakeGameScreenshot.h"

#include "platform/clock.h"
#include "platform/culture.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/storage.h"

namespace vm {

VM_REFLECT(TakeGameScreenshot) {
    b.Property("lastFile", &Self::lastFile);
}

std::string TakeGameScreenshot::FileNameFor(std::int64_t localTicks) {
    const CalendarTime t = Clock::ToCalendar(localTicks);
    auto two = [](int v) { return Culture::FormatTwoDigits(v); };
    std::string year = std::to_string(t.year);
    // Pads the year to four digits, as 987 to "0987"; the size test keeps the unsigned subtraction
    // from wrapping for longer years.
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    return "Screenshot" + year + "_" + two(t.month) + "_" + two(t.day) + "-" + two(t.hour) + "_" +
           two(t.minute) + "_" + two(t.second) + ".png";
}

void TakeGameScreenshot::Update() {
    if (Input::GetKeyDown("Q")) {
        const std::string path =
            (Paths::PicturesDirectory() / FileNameFor(Clock::NowTicks())).string();
        StartRoutine(SaveAfterRendering(path));
    }
}

// The path is taken by value because the coroutine outlives the caller's local string.
Routine TakeGameScreenshot::SaveAfterRendering(std::string path) {
    co_await EndOfFrame{};
    RenderSystem* renderer = RenderSystem::Instance();
    std::string error = "nothing is rendered";
    if (renderer && renderer->SaveScreenshot(path, error)) {
        lastFile_ = path;
        Log::Message("Screenshot saved: " + path);
    } else {
        lastFile_.clear();
        Log::Message("Screenshot not saved: " + error);
    }
}

}  // namespace vm
