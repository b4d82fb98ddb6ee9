#include "platform/services.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/scene.h"

namespace vm {
namespace {

TEST(ServiceQueueTest, CallbacksRunOnTheFrameLoopByDueTimeThenPostingOrder) {
    Services::ResetForTesting();
    std::vector<std::string> ran;
    ServiceQueue::Post([&] { ran.push_back("late"); }, 0.05f);
    ServiceQueue::Post([&] {
        ran.push_back("first");
        // Posted while the queue runs: waits for the next frame.
        ServiceQueue::Post([&] { ran.push_back("chained"); });
    });
    std::thread sdk([&] { ServiceQueue::Post([&] { ran.push_back("from a thread"); }); });
    sdk.join();
    EXPECT_TRUE(ran.empty());  // nothing runs inside Post

    Scene scene;
    scene.RunFrame(0.02f);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "from a thread"}));
    scene.RunFrame(0.02f);
    EXPECT_EQ(ran.back(), "chained");
    scene.RunFrame(0.02f);  // 0.06 s: the delayed one is due
    EXPECT_EQ(ran.back(), "late");
    EXPECT_EQ(ServiceQueue::Pending(), 0u);

    // A reset drops what is still waiting.
    ServiceQueue::Post([&] { ran.push_back("dropped"); });
    Services::ResetForTesting();
    scene.RunFrame(0.02f);
    EXPECT_EQ(ran.back(), "late");
}

}  // namespace
}  // namespace vm
