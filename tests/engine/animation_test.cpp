/*
 * Checks animator state machines and interface clips by running a small figure through real scene
 * frames. Controllers are written as JSON and go through the same field loader as content, then
 * tests set parameters or call Play and read back the state name, the state time and the child
 * transforms. Time and the log are global, so the fixture resets them before each test. Later
 * tests leave the fixture: they parse transition conditions alone and load a whole scene with a
 * shared controller and a sound clip.
 */
#include "platform/animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content_loader.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/time.h"

namespace vm {

namespace {

// Counts the animation events it receives.
class EventProbe : public Behaviour {
    VM_COMPONENT(EventProbe, Behaviour)
  public:
    int steps = 0;
    std::vector<float> received;
    // While null, Step only counts. When set, Step changes the animator's state from inside the
    // event call, which is how a test checks that the rest of the pass is dropped.
    Animator* switchOnStep = nullptr;
    void Step() {
        ++steps;
        if (switchOnStep) {
            switchOnStep->Play("Idle");
        }
    }
    void Take(float value) { received.push_back(value); }
};

}  // namespace

// Animation events name their target by text, so an operation has to be registered here under the
// name the clip uses. The method alone is not enough.
VM_REFLECT(EventProbe) {
    b.Operation("Step", &Self::Step);
    b.Operation("Take", &Self::Take);
}

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A load context for JSON that stands alone. A reference in it fails with a message, and a
// deferred fixup runs at once because there is no later stage to run it. The fixup's result is not
// looked at.
class NoReferences final : public LoadContext {
  public:
    Object* ResolveReference(const std::string&, const TypeInfo*, std::string& e) override {
        e = "no references here";
        return nullptr;
    }
    void Defer(std::function<bool(std::string&)> fixup) override {
        std::string e;
        fixup(e);
    }
};

template <class T>
T FromJson(const char* text) {
    T out{};
    NoReferences ctx;
    std::string error;
    // EXPECT and not ASSERT, because a gtest ASSERT needs a function that returns void. After a
    // failed load the test goes on with whatever was filled in.
    EXPECT_TRUE(FieldTraits<T>::Load(out, Json::parse(text), ctx, error)) << error;
    return out;
}

// A figure with two legs: Idle stands, Walk swings the left leg 0 -> 40 -> 0 degrees over a
// second and slides the body from 0 to 10 along x, Punch is a one-shot that returns to Idle.
const char* kFigureController = R"({
  "defaultState": "Idle",
  "parameters": [{"name": "Speed", "type": "Float", "defaultFloat": 0},
                 {"name": "NeedFall", "type": "Bool"}],
  "states": [
    {"name": "Idle", "clip": {"tracks": [
        {"path": "LegL", "property": "LocalEulerAngles", "keys": [[0, 0, 0, 0]]},
        {"path": "", "property": "LocalPosition", "keys": [[0, 0, 0, 0]]}]},
     "transitions": [{"to": "Walk", "conditions": ["Speed > 0.1"]}]},
    {"name": "Walk", "clip": {"length": 1, "tracks": [
        {"path": "LegL", "property": "LocalEulerAngles",
         "keys": [[0, 20, 0, 0], [0.5, 40, 0, 0], [1, 20, 0, 0]]},
        {"path": "", "property": "LocalPosition", "keys": [[0, 0, 0, 0], [1, 10, 0, 0]]}]},
     "transitions": [{"to": "Idle", "conditions": ["Speed <= 0.1"]}]},
    {"name": "Punch", "loop": false, "clip": {"tracks": [
        {"path": "Body/Fist", "property": "LocalScale", "keys": [[0, 1, 1, 1], [0.5, 3, 3, 3]]},
        {"path": "Body/Fist/Flash", "property": "Active", "keys": [[0, 1], [0.25, 0]]}]},
     "transitions": [{"to": "Idle", "exitTime": 1}]},
    {"name": "Fall", "loop": false, "clip": {"tracks": [
        {"path": "Body", "property": "LocalEulerAngles", "keys": [[0, 0, 0, 0], [1, 90, 0, 0]]}]}}
  ],
  "anyStateTransitions": [{"to": "Fall", "conditions": ["NeedFall"]}]
})";

// Holds the figure that kFigureController animates. Track paths are child names below the root,
// such as "Body/Fist/Flash", so renaming an object in SetUp cuts it off from its track.
class AnimationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Reset();
        Log::Clear();
        scene.AddSystem(&system);
        root = &scene.CreateObject("Figure");
        legL = &scene.CreateObject("LegL", &root->transform());
        body = &scene.CreateObject("Body", &root->transform());
        fist = &scene.CreateObject("Fist", &body->transform());
        flash = &scene.CreateObject("Flash", &fist->transform());
    }
    // Some tests leave the time scale at 0, which would freeze game time for whichever test runs
    // next.
    void TearDown() override { Time::Reset(); }

    Animator& AddAnimator() {
        auto* a = root->AddComponent<Animator>();
        a->controller = FromJson<AnimatorControllerData>(kFigureController);
        // Walking, unless a test says otherwise: Walk falls back to Idle at speed 0.
        a->SetFloat("Speed", 1);
        return *a;
    }
    // Runs whole frames for about `seconds` of unscaled time.
    void Run(float seconds) {
        // The half rounds to the nearest whole frame instead of cutting off: 0.25 s is 15 frames,
        // and Run(kFrame) is exactly one.
        const int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) {
            scene.RunFrame(kFrame);
        }
    }
    float LegAngle() const {
        // Euler angles may come back in the range 0 to 360, so a tiny negative swing could read as
        // 359.99. Folding the upper half down makes it -0.01, which a tolerance can compare.
        float a = legL->transform().localEulerAngles().x;
        return a > 180 ? a - 360 : a;
    }

    Scene scene;
    AnimationSystem system;
    GameObject* root = nullptr;
    GameObject* legL = nullptr;
    GameObject* body = nullptr;
    GameObject* fist = nullptr;
    GameObject* flash = nullptr;
};

TEST_F(AnimationTest, PlaySwitchesAtOnceAndPosesChildrenAtTheStart) {
    Animator& a = AddAnimator();
    a.Play("Walk");
    EXPECT_EQ(a.currentStateName(), "Walk");
    // No frame has run since Play, so the 20 degrees of Walk's first key prove that Play itself
    // poses the children.
    EXPECT_NEAR(LegAngle(), 20, 1e-3);

    a.Play("Punch");
    EXPECT_EQ(fist->transform().localScale(), Vector3(1, 1, 1));
    EXPECT_TRUE(flash->activeSelf());

    // An unknown state changes nothing and says so.
    a.Play("Dance");
    EXPECT_EQ(a.currentStateName(), "Punch");
    EXPECT_TRUE(Log::Contains("no state \"Dance\""));
}

TEST_F(AnimationTest, SamplesBetweenKeysWrapsLoopsAndHoldsOneShots) {
    Animator& a = AddAnimator();
    a.Play("Walk");
    Run(0.25f);
    // A quarter second is halfway between the keys at 0 and 0.5 s, so the leg is halfway from 20
    // to 40 degrees. The body has covered a quarter of its 10 units.
    EXPECT_NEAR(LegAngle(), 30, 0.1);
    EXPECT_NEAR(root->transform().localPosition().x, 2.5f, 0.02);
    Run(1.0f);  // 1.25 s into a 1 s loop
    EXPECT_NEAR(root->transform().localPosition().x, 2.5f, 0.02);
    EXPECT_NEAR(a.stateTime(), 0.25f, 1e-3);

    // The one-shot stops on its last key; the step track switched the flash off on the way.
    a.Play("Punch");
    a.speed = 1;
    // Advance moves the animator directly, without a scene frame. At 0.3 s the fist is at 0.3 /
    // 0.5 = 0.6 of the way from 1 to 3, which is 2.2, and the flash has passed its off key at 0.25
    // s.
    a.Advance(0.3f);
    EXPECT_FALSE(flash->activeSelf());
    EXPECT_NEAR(fist->transform().localScale().x, 1 + 2 * 0.6f, 1e-3);
}

TEST_F(AnimationTest, ParametersAndExitTimesDriveTransitions) {
    Animator& a = AddAnimator();
    a.SetFloat("Speed", 0);
    Run(kFrame);
    EXPECT_EQ(a.currentStateName(), "Idle");
    a.SetFloat("Speed", 8);
    EXPECT_EQ(a.currentStateName(), "Idle");  // transitions happen on the frame
    Run(kFrame);
    EXPECT_EQ(a.currentStateName(), "Walk");
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 8);

    a.SetFloat("Speed", 0);
    Run(kFrame);
    EXPECT_EQ(a.currentStateName(), "Idle");

    a.Play("Punch");
    // Punch gives no length, so it ends at its last key, 0.5 s. Its exit time of 1 means the end
    // of the clip: at 0.4 s it still plays, at 0.6 s it has gone back to Idle.
    Run(0.4f);
    EXPECT_EQ(a.currentStateName(), "Punch");
    Run(0.2f);
    EXPECT_EQ(a.currentStateName(), "Idle");

    // A bool from any state, never re-entered while it holds.
    a.SetBool("NeedFall", true);
    Run(kFrame);
    EXPECT_EQ(a.currentStateName(), "Fall");
    Run(0.5f);
    EXPECT_TRUE(a.GetBool("NeedFall"));
    // Fall's clip lasts 1 s, so half a second in gives 0.5. If the any-state transition entered
    // Fall again on each frame while the bool holds, this would stay near 0.
    EXPECT_NEAR(a.normalizedTime(), 0.5f, 0.02);

    // Reading a parameter that was never set gives zero or false and is not an error.
    EXPECT_FLOAT_EQ(a.GetFloat("NeverSet"), 0);
    EXPECT_FALSE(a.GetBool("NeverSet"));
}

TEST_F(AnimationTest, SpeedZeroFreezesAndSpeedScales) {
    Animator& a = AddAnimator();
    a.Play("Walk");
    // This is the playback speed of the animator, not the "Speed" parameter. The parameter stays
    // at 1, so the figure remains in Walk while its clock stands still.
    a.speed = 0;
    Run(0.5f);
    EXPECT_NEAR(a.stateTime(), 0, 1e-6);
    EXPECT_NEAR(LegAngle(), 20, 1e-3);

    a.speed = 3;
    Run(0.1f);
    // 0.1 s at three times the speed is 0.3 s of clip time.
    EXPECT_NEAR(a.stateTime(), 0.3f, 1e-3);

    // Game time stands still at time scale 0 unless the animator runs on real time.
    Time::setTimeScale(0);
    Run(0.2f);
    EXPECT_NEAR(a.stateTime(), 0.3f, 1e-3);
    a.updateMode = AnimatorUpdateMode::UnscaledTime;
    Run(0.1f);
    // The 0.2 s run at time scale 0 added nothing. On real time, 0.1 s x 3 adds another 0.3 to the
    // 0.3 already there, so the playback speed still counts in this mode.
    EXPECT_NEAR(a.stateTime(), 0.6f, 1e-3);
}

TEST_F(AnimationTest, ReplacingTheControllerRestartsInItsDefaultState) {
    Animator& a = AddAnimator();
    a.Play("Walk");
    a.SetFloat("Speed", 5);

    GameObject& asset = scene.CreateTemplate("CarouselAnimations");
    auto* shared = asset.AddComponent<AnimatorController>();
    *static_cast<AnimatorControllerData*>(shared) = FromJson<AnimatorControllerData>(R"({
      "defaultState": "Idle",
      "states": [{"name": "Select", "clip": {"tracks": []}},
                 {"name": "Idle", "clip": {"tracks": [
                    {"path": "LegL", "property": "LocalEulerAngles", "keys": [[0, 5, 0, 0]]}]}}]
    })");
    a.setRuntimeAnimatorController(shared);
    EXPECT_EQ(a.runtimeAnimatorController(), shared);
    // "Idle" is second in the new list, so the default state is found by its name and is not
    // simply the first one.
    EXPECT_EQ(a.currentStateName(), "Idle");
    EXPECT_NEAR(LegAngle(), 5, 1e-3);
    // The 5 set before is gone: parameters start afresh with the new controller and do not carry
    // over.
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0);
    EXPECT_TRUE(a.HasState("Select"));
    EXPECT_FALSE(a.HasState("Walk"));

    // Losing the shared controller falls back to the inline one.
    scene.Destroy(&asset);
    // The fallback is checked after one frame has run since the asset was destroyed. With Speed
    // back at 0, the inline controller then stays in Idle.
    Run(kFrame);
    EXPECT_EQ(a.runtimeAnimatorController(), nullptr);
    EXPECT_TRUE(a.HasState("Walk"));
    EXPECT_EQ(a.currentStateName(), "Idle");
}

TEST_F(AnimationTest, DeactivationResetsUnlessTheStateIsKept) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "reset");
        Animator& a = AddAnimator();
        a.keepStateOnDisable = keep;
        a.SetBool("NeedFall", true);
        Run(kFrame);
        ASSERT_EQ(a.currentStateName(), "Fall");
        // Switching off and on again with no frame between them is enough to reset the state and
        // the parameters, unless keepStateOnDisable is set.
        root->SetActive(false);
        root->SetActive(true);
        EXPECT_EQ(a.currentStateName(), keep ? "Fall" : "Idle");
        EXPECT_EQ(a.GetBool("NeedFall"), keep);
        // Both passes share one root, so the animator has to go before the next pass adds its own.
        root->DestroyComponent(&a);
    }
}

TEST_F(AnimationTest, EventsFireOncePerPassWithArguments) {
    auto* probe = root->AddComponent<EventProbe>();
    Animator& a = AddAnimator();
    // Index 1 is Walk in kFigureController, so the order of the states there matters to this test.
    AnimatorState& walk = a.controller.states[1];
    // An operation can be named with its component type or alone. Arguments are text and are
    // converted to the type the operation takes, so "2.5" reaches Take as a float.
    walk.clip.events = {
        {0, "EventProbe.Step", {}}, {0.5f, "Take", {"2.5"}}, {0.75f, "Missing.Op", {}}};
    a.Play("Walk");
    Run(2.6f);  // passes start at 0, 1 and 2; the middles at 0.5, 1.5 and 2.5
    EXPECT_EQ(probe->steps, 3);
    EXPECT_EQ(probe->received, (std::vector<float>{2.5f, 2.5f, 2.5f}));
    // Broken content is reported once, not on every pass.
    int reports = 0;
    for (const LogLine& line : Log::Lines()) {
        reports += line.text.find("Missing.Op") != std::string::npos ? 1 : 0;
    }
    // The missing operation comes up at 0.75 and 1.75 s, so one report for two passes shows that
    // the repeat is held back.
    EXPECT_EQ(reports, 1);

    // An event that switches the state stops the rest of that pass.
    probe->steps = 0;
    probe->received.clear();
    probe->switchOnStep = &a;
    // With Speed at 0, Idle cannot turn back into Walk, so a second pass cannot add another step
    // to the count.
    a.SetFloat("Speed", 0);
    a.PlayAt("Walk", 0);
    Run(0.6f);
    EXPECT_EQ(probe->steps, 1);
    EXPECT_TRUE(probe->received.empty());
    EXPECT_EQ(a.currentStateName(), "Idle");
}

TEST_F(AnimationTest, InterfaceClipsRunOnRealTimeWhilePaused) {
    GameObject& title = scene.CreateObject("TextVantry");
    // This is the rest pose. The clip's positions are offsets from it, so its first key of -1000
    // puts the title at x = -900.
    title.transform().setLocalPosition({100, 50, 0});
    auto* player = title.AddComponent<UIClipPlayer>();
    player->clips = {FromJson<UIClip>(R"({"name": "TextFlyFromLeft",
        "position": [[0, -1000, 0, 0], [0.5, 0, 0, 0]],
        "scale": [[0, 2, 2, 1], [0.5, 1, 1, 1]],
        "alpha": [[0, 0], [0.25, 1]]})")};

    Time::setTimeScale(0);
    ASSERT_TRUE(player->Play("TextFlyFromLeft"));
    EXPECT_EQ(title.transform().localPosition(), Vector3(-900, 50, 0));
    // The title was created without a CanvasGroup. Playing a clip with alpha keys adds the one
    // that the fade needs.
    ASSERT_NE(title.GetComponent<CanvasGroup>(), nullptr);
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(title), 0);

    Run(0.25f);
    EXPECT_TRUE(player->IsPlaying("TextFlyFromLeft"));
    // Halfway through the 0.5 s slide the offset is -500, so x is -400 and the scale is 1.5. The
    // alpha has its own last key at 0.25 s and is already full.
    EXPECT_NEAR(title.transform().localPosition().x, -400, 1);
    EXPECT_NEAR(title.transform().localScale().x, 1.5f, 0.01);
    EXPECT_NEAR(CanvasGroup::EffectiveAlpha(title), 1, 1e-6);

    Run(0.5f);
    EXPECT_FALSE(player->isPlaying());
    // After the end the last keys hold, an offset of 0 and a scale of 1, so the title rests
    // exactly where it started.
    EXPECT_EQ(title.transform().localPosition(), Vector3(100, 50, 0));
    EXPECT_EQ(title.transform().localScale(), Vector3(1, 1, 1));

    // Offsets stay relative to the first rest pose when played again.
    ASSERT_TRUE(player->Play("TextFlyFromLeft"));
    EXPECT_EQ(title.transform().localPosition(), Vector3(-900, 50, 0));
    EXPECT_FALSE(player->Play("NoSuchClip"));
}

TEST(AnimationContent, ConditionsParseAndReportMistakes) {
    struct Case {
        const char* text;
        ConditionMode mode;
        float threshold;
    };
    for (const Case& c : std::vector<Case>{{"Speed > 0.1", ConditionMode::Greater, 0.1f},
                                           {" Speed>=2 ", ConditionMode::GreaterOrEqual, 2},
                                           {"Speed != -1", ConditionMode::NotEqual, -1},
                                           {"NeedFall", ConditionMode::IsTrue, 0},
                                           {"!NeedFall", ConditionMode::IsFalse, 0},
                                           {"NeedFall == false", ConditionMode::IsFalse, 0}}) {
        SCOPED_TRACE(c.text);
        AnimatorCondition parsed;
        std::string error;
        ASSERT_TRUE(AnimatorCondition::Parse(c.text, parsed, error)) << error;
        EXPECT_EQ(parsed.mode, c.mode);
        EXPECT_FLOAT_EQ(parsed.threshold, c.threshold);
        AnimatorCondition again;
        // ToString has to write text that Parse reads back as the same mode, including the forms
        // that came from "!NeedFall" or "== false".
        ASSERT_TRUE(AnimatorCondition::Parse(parsed.ToString(), again, error)) << error;
        EXPECT_EQ(again.mode, parsed.mode);
    }
    // In order: nothing at all, no parameter name, a threshold that is no number, an ordering test
    // against a bool, and no threshold.
    for (const char* bad : {"", "> 3", "Speed > fast", "NeedFall > true", "Speed >"}) {
        SCOPED_TRACE(bad);
        AnimatorCondition parsed;
        std::string error;
        EXPECT_FALSE(AnimatorCondition::Parse(bad, parsed, error));
        EXPECT_FALSE(error.empty());
    }

    // A mistake deep in a controller names where it is.
    AnimatorControllerData data;
    NoReferences ctx;
    std::string error;
    EXPECT_FALSE(FieldTraits<AnimatorControllerData>::Load(
        data,
        Json::parse(R"({"states": [{"name": "A", "clip": {"tracks": [{"keys": [[0, 1, 2]]}]}}]})"),
        ctx, error));
    // Each level of loading puts its own field name or index in front of the message, so the text
    // reads from the outside in, down to the first key.
    EXPECT_NE(error.find(".states: [0]: .clip: .tracks: [0]: .keys: [0]"), std::string::npos)
        << error;
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// Controllers as shared assets and sound clips by path, read the way the game reads its content.
TEST(AnimationContent, SharedControllersAndClipsLoadFromContent) {
    // The content root is shared by the whole process. It is needed before loading, because the
    // sound path in the scene is resolved against it, and it is cleared again at the end.
    AudioClip::SetContentRoot(std::string(VM_SOURCE_DIR) + "/content");
    Scene scene;
    const ContentFile controller{"templates/FigureAnimations.json", R"({
      "name": "FigureAnimations",
      "components": [{"type": "AnimatorController", "fields": {
        "defaultState": "Sittnig_Happy",
        "states": [{"name": "Sitting_Disbelief", "clip": {"tracks": []}},
                   {"name": "Sittnig_Happy", "clip": {"tracks": [
                      {"path": "Arm", "property": "LocalEulerAngles", "keys": [[0, 0, 0, 45]]}]}}]
      }}]})"};
    const ContentFile sceneFile{"scene.json", R"({"objects": [{
      "name": "Figure",
      "components": [
        {"type": "Animator", "fields": {"runtimeAnimatorController": "#FigureAnimations"}},
        {"type": "AudioSource", "fields": {"clip": "sounds/ui_tick.wav", "playOnAwake": false}}],
      "children": [{"name": "Arm"}]}]})"};
    std::string error;
    ASSERT_TRUE(ContentLoader::Load(scene, {controller}, sceneFile, error)) << error;

    GameObject* figure = scene.Find("/Figure");
    ASSERT_NE(figure, nullptr);
    auto* animator = figure->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    // No frame has run: loading alone puts the animator into its default state and poses the arm.
    // State names are matched as spelled, so defaultState and the state must agree letter for
    // letter.
    EXPECT_EQ(animator->currentStateName(), "Sittnig_Happy");
    EXPECT_NEAR(figure->transform().Find("Arm")->localEulerAngles().z, 45, 1e-3);
    animator->Play("Sitting_Disbelief");
    EXPECT_EQ(animator->currentStateName(), "Sitting_Disbelief");

    auto* source = figure->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->clip, nullptr);
    EXPECT_EQ(source->clip->name(), "sounds/ui_tick.wav");
    AudioClip::SetContentRoot("");
}

}  // namespace
}  // namespace vm
