#include "core/NotBuiltYet.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/log.h"

namespace vm {
namespace {

int LinesWith(const std::string& text) {
    int n = 0;
    for (const LogLine& line : Log::Lines()) {
        n += line.text == text ? 1 : 0;
    }
    return n;
}

// Some missing operations are called every frame: each says so once, not once a frame.
TEST(NotBuiltYet, EachOperationSaysSoOnce) {
    Log::Clear();
    for (int frame = 0; frame < 3; ++frame) {
        LogNotBuiltYet("Tester.EveryFrame");
        LogNotBuiltYet("Tester.Other");
    }
    EXPECT_EQ(LinesWith("Tester.EveryFrame: not built yet"), 1);
    EXPECT_EQ(LinesWith("Tester.Other: not built yet"), 1);
}

}  // namespace
}  // namespace vm
