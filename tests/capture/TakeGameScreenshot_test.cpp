// The developer screenshot's file name.
#include "capture/TakeGameScreenshot.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace vm {
namespace {

TEST(TakeGameScreenshot, NamesTheFileAfterTheLocalDateAndTime) {
    EXPECT_EQ(TakeGameScreenshot::FileNameFor(Clock::FromCalendar(2024, 3, 5, 14, 7, 9)),
              "Screenshot2024_03_05-14_07_09.png");
    EXPECT_EQ(TakeGameScreenshot::FileNameFor(Clock::FromCalendar(987, 12, 31, 0, 0, 0)),
              "Screenshot0987_12_31-00_00_00.png");
}

}  // namespace
}  // namespace vm
