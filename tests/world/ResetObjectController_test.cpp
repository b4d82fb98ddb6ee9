/*
 * Fires reset hooks whose calls name a component, an operation and its arguments, and reads the
 * result from a spinner's speed. It covers the order of the calls, bindings that cannot be
 * resolved, and hooks copied with their object.
 */
#include "world/ResetObjectController.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/spinner.h"

namespace vm {
namespace {

TEST(ResetObjectHook, FiresTheBoundOperationsInBindingOrder) {
    Scene scene;
    GameObject& prop = scene.CreateObject("Prop");
    auto* spinner = prop.AddComponent<Spinner>();
    auto* hook = prop.AddComponent<ResetObjectController>();
    struct Case {
        std::vector<PersistentCall> calls;
        float speed;
    };
    // The order decides the result: from 90, setting 10 and then reversing gives -10, while
    // reversing first gives -90, which is then overwritten with 10.
    const std::vector<Case> cases = {
        {{{spinner, "SetSpeed", {10}}, {spinner, "Reverse", {}}}, -10},
        {{{spinner, "Reverse", {}}, {spinner, "SetSpeed", {10}}}, 10},
        // A binding that names nothing is reported and the rest still run.
        {{{nullptr, "Reverse", {}}, {spinner, "NoSuchReset", {}}, {spinner, "SetSpeed", {7}}}, 7},
    };
    for (const Case& c : cases) {
        // Each case starts from 90, so no result carries over from the one before.
        spinner->degreesPerSecond = 90;
        hook->ResetObjectEvent.calls = c.calls;
        hook->ResetObject();
        EXPECT_EQ(spinner->degreesPerSecond, c.speed);
    }
    EXPECT_TRUE(Log::Contains("Spinner has no operation NoSuchReset"));
}

// A hook restored by copy (or placed from a template) fires on its own copy's objects.
TEST(ResetObjectHook, ACopiedHookFiresOnTheCopy) {
    Scene scene;
    GameObject& prop = scene.CreateObject("Prop");
    GameObject& part = scene.CreateObject("Part", &prop.transform());
    auto* spinner = part.AddComponent<Spinner>();
    auto* hook = prop.AddComponent<ResetObjectController>();
    // The target sits on a child, so the copied hook has to find the matching child of the copy:
    // that one turns to -90 while the original keeps 90.
    hook->ResetObjectEvent.calls = {{spinner, "Reverse", {}}};
    GameObject& copy = scene.Instantiate(prop);
    copy.GetComponent<ResetObjectController>()->ResetObject();
    EXPECT_EQ(spinner->degreesPerSecond, 90);
    EXPECT_EQ(copy.transform().Find("Part")->GetComponent<Spinner>()->degreesPerSecond, -90);
}

}  // namespace
}  // namespace vm
