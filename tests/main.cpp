#include <gtest/gtest.h>

#include "platform/log.h"

int main(int argc, char** argv) {
    // Tests read the log through its sink; echoing every line would bury the failures.
    vm::Log::SetEcho(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
