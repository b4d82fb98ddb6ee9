#include "platform/log.h"

#include <gtest/gtest.h>

namespace vm {

TEST(Log, SinkKeepsLinesInOrderWithTheirLevel) {
    Log::Clear();
    Log::Message("Game data loaded!");
    Log::Error("There is no save data!");
    ASSERT_EQ(Log::Lines().size(), 2u);
    EXPECT_EQ(Log::Lines()[0].level, LogLevel::Message);
    EXPECT_EQ(Log::Lines()[1].level, LogLevel::Error);
    EXPECT_TRUE(Log::Contains("no save"));
    EXPECT_FALSE(Log::Contains("loaded?"));
}

}  // namespace vm
