/*
 * Drives the script runner with short text scripts against a small live scene and checks both the
 * outcome and the exact failure text. A reflected probe component supplies members of many kinds,
 * so a path in a script such as ScriptProbe.lanes[1].speed can be read, set, called or printed.
 * Each test starts from the fixture's fresh scene, and scripts run one after another in a test see
 * the changes that earlier ones left. Device commands go through replaceable host hooks, and
 * printed text lands in a string stream. Time scale and clock offset live outside the fixture, so
 * the tests that change them put them back.
 */
#include "engine/script_runner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace vm {

namespace {

// The enumerators are registered by name below, so scripts write Angry rather than a number, and a
// wrong name is answered with the list "Calm, Angry".
enum class ScriptMood { Calm, Angry };

// A plain record held in a list. It lets paths go through an index into a member, and it prints as
// {speed: 2.5}.
struct ScriptLane {
    VM_RECORD(ScriptLane)
    float speed = 0;
};

}  // namespace

VM_ENUM(ScriptMood, Calm, Angry)

VM_REFLECT_RECORD(ScriptLane) {
    // The string is the name scripts use. A misspelt lanes[0].sped fails with "no member sped"
    // because lookup goes by this registration.
    b.Field("speed", &Self::speed);
}

namespace {

// The component that the scripts act on. Its members cover the kinds of value a path can meet, and
// its small methods have results that are easy to tell apart, so a wrong conversion or a wrong
// target shows in the number.
class ScriptProbe : public Behaviour {
    VM_COMPONENT(ScriptProbe, Behaviour)
  public:
    int count = 0;
    float speed = 0;
    std::string label;
    ScriptMood mood = ScriptMood::Calm;
    Vector3 offset{0, 0, 0};
    std::vector<int> numbers;
    std::vector<ScriptLane> lanes;
    // References start out empty. An empty one compares equal to null, but a path that goes on
    // through it fails with "is none".
    Ref<GameObject> target;
    std::vector<Ref<GameObject>> others;
    Ref<Text> caption;
    Ref<Button> button;
    int hits = 0;  // run-time state
    int ticks = 0;
    // Not registered under its own name: scripts reach it through the Level property, so a write
    // has to pass through SetLevel.
    int level = 0;
    Ref<GameObject> activateLater;
    // Compared with ticks after the increment. With ticks counting up from 0, the default of -1 is
    // not reached, so nothing is activated unless a test sets a tick.
    int activateAtTick = -1;

    void Add(int pAmount) { count += pAmount; }
    void Reset() { count = 0; }
    // Computed from count, so 3 reads as 30. It is registered without a setter, which makes a
    // script's attempt to set it fail as read-only.
    int Total() const { return count * 10; }
    int Level() const { return level; }
    void SetLevel(int pLevel) { level = pLevel; }
    // Lookups as the game's managers have them: const, static, by pointer, changing a record.
    int Doubled(int pValue) const { return 2 * pValue; }
    static std::string Greeting(const std::string& pName) { return "hi " + pName; }
    // Returns a pointer to the element itself, not a copy, so it stays valid only while lanes is
    // not resized. A negative index or one past the end gives null: with two lanes, 1 finds a lane
    // and 9 does not.
    ScriptLane* LaneAt(int pIndex) {
        return pIndex >= 0 && static_cast<size_t>(pIndex) < lanes.size()
                   ? &lanes[static_cast<size_t>(pIndex)]
                   : nullptr;
    }
    ScriptProbe* Itself() { return this; }
    // Takes null as a normal argument, so a script can pass null and get "none" back instead of a
    // failure.
    std::string NameOf(ScriptProbe* pOther) const {
        return pOther ? pOther->gameObject().name() : "none";
    }
    // Changes the record through a non-const reference. This shows whether an argument given as a
    // path, such as ScriptProbe.lanes[0], is written back to the list after the call.
    bool Speed(ScriptLane& pLane) {
        pLane.speed += 10;
        return true;
    }

  protected:
    void Update() override {
        // Counts one tick per update, which lets tests compare ticks with the runner's frame
        // count. The equality test makes the activation happen on a single tick rather than on
        // each one after it.
        if (++ticks == activateAtTick && activateLater) {
            activateLater->SetActive(true);
        }
    }
};

}  // namespace

// Ties script names to members. What is left out here, such as level and activateAtTick, has no
// name of its own that a script could use.
VM_REFLECT(ScriptProbe) {
    b.Field("count", &Self::count);
    b.Field("speed", &Self::speed);
    b.Field("label", &Self::label);
    b.Field("mood", &Self::mood);
    b.Field("offset", &Self::offset);
    b.Field("numbers", &Self::numbers);
    b.Field("lanes", &Self::lanes);
    b.Field("target", &Self::target);
    b.Field("others", &Self::others);
    b.Field("caption", &Self::caption);
    b.Field("button", &Self::button);
    // Registered as state instead of as a field, yet scripts read and set it by the same kind of
    // path.
    b.State("hits", &Self::hits);
    b.Operation("Add", &Self::Add);
    b.Operation("Reset", &Self::Reset);
    // A getter alone makes a read-only property; Level below also passes a setter and so can be
    // written.
    b.Property("Total", &Self::Total);
    b.Operation("Doubled", &Self::Doubled);
    b.Operation("Greeting", &Self::Greeting);
    b.Operation("LaneAt", &Self::LaneAt);
    b.Operation("Itself", &Self::Itself);
    b.Operation("NameOf", &Self::NameOf);
    b.Operation("Speed", &Self::Speed);
    b.Property("Level", &Self::Level, &Self::SetLevel);
    b.Field("ticks", &Self::ticks);
}

namespace {

class ScriptRunnerTest : public ::testing::Test {
  protected:
    // Builds /A with child /A/B, an inactive /Off and a tagged camera object. Many expected
    // numbers depend on this set: "count Transform == 3" counts A, B and Main Camera and leaves
    // out the inactive /Off. Adding an active object here changes those counts.
    void SetUp() override {
        GameObject& a = scene.CreateObject("A");
        a.transform().setPosition({1, 2, 3});
        scene.CreateObject("B", &a.transform());
        probe = a.AddComponent<ScriptProbe>();
        probe->count = 3;
        // Slightly off 1.5 on purpose of the ~= cases: it must match 1.5, a difference of 0.0004,
        // but not 1.502, a difference of about 0.0016.
        probe->speed = 1.5004f;
        probe->label = "hi";
        probe->mood = ScriptMood::Angry;
        probe->offset = {1, 2, 3};
        probe->numbers = {4, 5, 6};
        probe->lanes = {{1.0f}, {2.5f}};
        GameObject& off = scene.CreateObject("Off");
        // The probe on an inactive object is skipped by a bare ScriptProbe path and by counts, but
        // the path /Off:ScriptProbe still finds it. Its count of 9 tells it apart from the 3 on
        // /A.
        off.SetActive(false);
        off.AddComponent<ScriptProbe>()->count = 9;
        // The space in the name forces scripts to put the whole path in quotes.
        GameObject& spaced = scene.CreateObject("Main Camera");
        spaced.setTag("MainCamera");
    }

    // Runs a script to its end with a new runner and clears the output first, so out holds the
    // text of the latest run only. Scene and host are shared between runs, so what a script sets
    // is still there for the next one.
    ScriptResult Run(const std::string& text) {
        out.str("");
        ScriptRunner runner(scene, host, out);
        return runner.Run(text);
    }

    Scene scene;
    // The probe on /A. It is the only active one at the start, so a bare ScriptProbe in a script
    // means this object.
    ScriptProbe* probe = nullptr;
    ScriptHost host;
    std::ostringstream out;
};

TEST_F(ScriptRunnerTest, ExpectationsCompareValuesOfEveryKind) {
    struct Case {
        std::string line;
        std::string failure;  // empty: the line passes; else a part of the failure
    };
    // Logged before any script starts, so the expect-log case also shows that lines from before
    // the run are searched.
    Log::Message("hello from the game");
    const std::vector<Case> cases = {
        {"expect ScriptProbe.count == 3", ""},
        {"expect ScriptProbe.count != 3", "line 1: expect ScriptProbe.count != 3: actual 3"},
        {"expect ScriptProbe.count >= 3", ""},
        {"expect ScriptProbe.count < 3", "actual 3"},
        {"expect ScriptProbe.speed ~= 1.5", ""},
        {"expect ScriptProbe.speed ~= 1.502", "actual 1.5004"},
        {"expect ScriptProbe.mood == Angry", ""},
        {"expect ScriptProbe.mood == Calm", "actual Angry"},
        {"expect ScriptProbe.label == \"hi\"", ""},
        {"expect ScriptProbe.label == \"h#i\"", "actual hi"},
        {"expect ScriptProbe.label < 3", "this comparison needs numbers"},
        {"expect ScriptProbe.count == \"3\"", "cannot compare a number with a string"},
        {"expect ScriptProbe.lanes[1].speed > 2", ""},
        {"expect ScriptProbe.lanes[5].speed > 2", "index past the end of a list of 2"},
        {"expect ScriptProbe.lanes[0].sped > 2", "ScriptProbe.lanes[0].sped: no member sped"},
        {"expect ScriptProbe.numbers.count == 3", ""},
        {"expect ScriptProbe.numbers[2] == 6", ""},
        {"expect ScriptProbe.offset.z == 3", ""},
        {"expect ScriptProbe.target == null", ""},
        {"expect ScriptProbe.Total == 30", ""},
        {"expect ScriptProbe.enabled == true", ""},
        {"expect ScriptProbe.position.y ~= 2", ""},
        {"expect ScriptProbe.active == true", ""},
        {"expect ScriptProbe.name == \"A\"", ""},
        {"expect ScriptProbe.nope == 1", "ScriptProbe has no member nope"},
        {"expect /A:ScriptProbe.count == 3", ""},
        {"expect /Off:ScriptProbe.count == 9", ""},
        {"expect /Off:ScriptProbe.active == false", ""},
        {"expect /A/B.active == true", ""},
        {"expect /A.childCount == 1", ""},
        {"expect /A/Missing.active == true", "no object at \"/A/Missing\""},
        {"expect /A.wings == 2", "has no member wings"},
        {"expect \"/Main Camera.tag\" == \"MainCamera\"", ""},
        {"expect count ScriptProbe == 1", ""},
        {"expect count Transform == 3", ""},
        {"expect count ScriptProbe > 1", "actual 1"},
        {"expect-log \"hello from\"", ""},
        {"expect-log \"never logged\"", "no log line contains it"},
        {"expect Nope.x == 1", "line 1: expect Nope.x == 1: unknown type Nope"},
        {"expect ScriptProbe.count === 3", "unknown comparison ==="},
        {"expect ScriptProbe.count == 3 4", "usage: expect REF OP VALUE"},
        {"frobnicate 3", "unknown command frobnicate"},
        {"print \"unclosed", "a string is not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ScriptResult r = Run(c.line);
        if (c.failure.empty()) {
            EXPECT_TRUE(r.passed) << r.failure;
        } else {
            EXPECT_FALSE(r.passed);
            EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
            // rfind with position 0 can match only at the start of the string, so this tests a
            // prefix, unlike the find above, which accepts the text anywhere.
            EXPECT_EQ(r.failure.rfind("line 1: ", 0), 0u) << r.failure;
        }
    }
}

// Separates two kinds of failure. A comparison that turns out false fails when its line is
// reached, after the frames before it; a malformed line refuses the whole script, so no frame
// runs.
TEST_F(ScriptRunnerTest, FailuresNameTheirLineAndSyntaxErrorsStopBeforeAnyFrame) {
    ScriptResult r =
        Run("frames 2\n# a comment\n\nexpect ScriptProbe.count == 4  # wrong\n"
            "frames 100\n");
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.failure, "line 4: expect ScriptProbe.count == 4  # wrong: actual 3");
    EXPECT_EQ(r.frames, 2);

    const int ticks = probe->ticks;
    // The wait-until lacks its time limit. That is found while the script is read, so the frames
    // 10 above it must not run, and the probe's ticks must stay as they were.
    r = Run("frames 10\nwait-until ScriptProbe.count == 3\n");
    EXPECT_EQ(r.failure.rfind("line 2: ", 0), 0u) << r.failure;
    EXPECT_EQ(r.frames, 0);
    EXPECT_EQ(probe->ticks, ticks);

    // A count of frames too large for a frame counter is refused before the first frame.
    r = Run("frames 1\nframes 3.3e41\n");
    EXPECT_EQ(r.failure, "line 2: frames 3.3e41: frames takes a whole number of frames up to 1e15");
    EXPECT_EQ(r.frames, 0);

    // A string with a line break, in the script or in the game, still fails on one line.
    EXPECT_EQ(Run("\"a\\nb\" 1\n").failure, "line 1: \"a\\nb\" 1: unknown command a\\nb");
    EXPECT_EQ(
        Run("set ScriptProbe.label \"two\\nlines\"\nexpect ScriptProbe.label == \"x\"\n").failure,
        "line 2: expect ScriptProbe.label == \"x\": actual two\\nlines");
}

// Pins how time turns into frames: one second is 60 frames, so frames 3 and wait 1 together give
// 63, and wait 0.5 gives 30.
TEST_F(ScriptRunnerTest, TimeCommandsRunWholeFramesOfUnscaledTime) {
    ScriptResult r = Run("frames 3\nwait 1\nexpect ScriptProbe.ticks == 63\n");
    EXPECT_TRUE(r.passed) << r.failure;
    EXPECT_EQ(r.frames, 63);

    // Time scale 0 stops game time, not the script's clock.
    Time::setTimeScale(0);
    r = Run("wait 0.5");
    // The time scale is global, so it is set back to 1 at once; the scripts and tests that follow
    // would otherwise run with game time stopped.
    Time::setTimeScale(1);
    EXPECT_EQ(r.frames, 30);

    const int before = probe->ticks;
    // The last number is a limit in seconds, not a duration. The condition holds after 10 frames,
    // so the run ends there and not at the 60 frames that the limit allows.
    r = Run("wait-until ScriptProbe.ticks >= " + std::to_string(before + 10) + " 1\n");
    EXPECT_TRUE(r.passed) << r.failure;
    EXPECT_EQ(r.frames, 10);

    // Waiting for an object to appear: /Off wakes five frames from now.
    probe->activateLater = scene.Find("/Off");
    // On the fifth update from here /Off becomes active, and its probe raises the active count
    // from 1 to 2. The wait must end on that same frame.
    probe->activateAtTick = probe->ticks + 5;
    r = Run("wait-until count ScriptProbe == 2 1\n");
    EXPECT_TRUE(r.passed) << r.failure;
    EXPECT_EQ(r.frames, 5);

    // The count stays 3, so the wait uses up its limit of 0.5 s, which is 30 frames, and the
    // failure reports the last value seen.
    r = Run("wait-until ScriptProbe.count == 4 0.5\n");
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.failure, "line 1: wait-until ScriptProbe.count == 4 0.5: still 3 after 0.5 s");
    EXPECT_EQ(r.frames, 30);
}

// A loop that the caller drives (the browser's animation frames) runs the same frames: one
// frame a step, the commands between frames at once, and the same outcome at the end.
TEST_F(ScriptRunnerTest, StepsRunOneFrameEachAndEndAsARunWould) {
    ScriptRunner runner(scene, host, out);
    // Two frames from the first line and two more until ticks has risen by 4 make four steps. The
    // set between them takes no frame of its own, and the final expect runs in the call that
    // returns false.
    ASSERT_TRUE(runner.Start("frames 2\nset ScriptProbe.count 7\nwait-until ScriptProbe.ticks >= " +
                             std::to_string(probe->ticks + 4) +
                             " 1\nexpect ScriptProbe.count == 7\n"));
    std::vector<int> ticks;
    while (runner.Step()) {
        ticks.push_back(probe->ticks);
    }
    ASSERT_EQ(ticks.size(), 4u);
    for (size_t i = 1; i < ticks.size(); ++i) {
        // Consecutive readings differ by exactly one, so no step ran two frames or none.
        EXPECT_EQ(ticks[i], ticks[i - 1] + 1);
    }
    EXPECT_TRUE(runner.result().passed) << runner.result().failure;
    EXPECT_EQ(runner.result().frames, 4);
    EXPECT_EQ(runner.result().lines, 4);
    EXPECT_FALSE(runner.Step());

    ASSERT_TRUE(runner.Start("frames 1\nexpect ScriptProbe.count == 8\nframes 5\n"));
    int steps = 0;
    while (runner.Step()) {
        ++steps;
    }
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(runner.result().failure, "line 2: expect ScriptProbe.count == 8: actual 7");
    EXPECT_EQ(runner.result().lines, 2);

    // A script that cannot be read makes Start return false. The reason is in result(), and Step
    // has nothing to run.
    EXPECT_FALSE(runner.Start("frobnicate 3\n"));
    EXPECT_FALSE(runner.result().failure.empty());
    EXPECT_FALSE(runner.Step());
}

// One script writes through the different kinds of path, then the C++ side is checked directly, so
// a fault in reading paths cannot hide a fault in writing them. The count ends at 7 because Add 2
// follows the set to 5, and the offset ends at 4 9 6 because only y is overwritten.
TEST_F(ScriptRunnerTest, SetAndCallChangeTheGame) {
    ScriptResult r =
        Run("set ScriptProbe.count 5\n"
            "set ScriptProbe.mood Calm\n"
            "set ScriptProbe.offset 4 5 6\n"
            "set ScriptProbe.offset.y 9\n"
            "set ScriptProbe.lanes[1].speed 7.25\n"
            "set ScriptProbe.target \"/A/B\"\n"
            "set ScriptProbe.Level 4\n"
            "set ScriptProbe.position.x 10\n"
            "call ScriptProbe.Add 2\n"
            "set /Off.active true\n");
    ASSERT_TRUE(r.passed) << r.failure;
    EXPECT_EQ(probe->count, 7);
    EXPECT_EQ(probe->mood, ScriptMood::Calm);
    EXPECT_EQ(probe->offset, Vector3(4, 9, 6));
    EXPECT_FLOAT_EQ(probe->lanes[1].speed, 7.25f);
    EXPECT_EQ(probe->target.get(), scene.Find("/A/B"));
    EXPECT_EQ(probe->level, 4);
    EXPECT_FLOAT_EQ(probe->transform().position().x, 10);
    EXPECT_TRUE(scene.Find("/Off")->activeSelf());

    struct Case {
        std::string line;
        std::string failure;
    };
    // Refused writes and calls. Types are not converted loosely: 1 is not taken for true, and a
    // string is not taken for a number.
    const std::vector<Case> cases = {
        {"set ScriptProbe.count \"x\"", "ScriptProbe.count: expected a number"},
        {"set ScriptProbe.mood Sad", "expected one of Calm, Angry"},
        {"set ScriptProbe.target \"/Nowhere\"", "no object at \"/Nowhere\""},
        {"set ScriptProbe.Total 3", "Total is read-only"},
        {"set ScriptProbe.wings 3", "has no member wings to set"},
        {"set /Off.active 1", "expected true or false"},
        {"call ScriptProbe.Add", "expects 1 argument(s), got 0"},
        {"call ScriptProbe.Add \"x\"", "expected a number"},
        {"call ScriptProbe.Fly", "ScriptProbe has no operation Fly"},
        {"call /Nowhere:ScriptProbe.Reset", "no object at \"/Nowhere\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        r = Run(c.line);
        EXPECT_FALSE(r.passed);
        EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
    }
}

// call -p prints what an operation gives back: values, records and references as `print` shows
// them. Components pass themselves as Type[i] or by path, and a record an operation changes
// in place goes back to the member it came from.
TEST_F(ScriptRunnerTest, CallPrintsWhatAnOperationGivesBack) {
    // Eleven calls but ten printed lines, since the first Speed call has no -p. An operation
    // without a result, such as Reset, prints null just as a null pointer does.
    ScriptResult r =
        Run("call -p ScriptProbe.Doubled 21\n"
            "call -p ScriptProbe.Greeting \"you\"\n"
            "call -p ScriptProbe.LaneAt 1\n"
            "call -p ScriptProbe.LaneAt 9\n"
            "call -p ScriptProbe.Itself\n"
            "call -p ScriptProbe.NameOf ScriptProbe[0]\n"
            "call -p ScriptProbe.NameOf /Off:ScriptProbe\n"
            "call -p ScriptProbe.NameOf null\n"
            "call -p ScriptProbe.Reset\n"
            "call ScriptProbe.Speed ScriptProbe.lanes[0]\n"
            "call -p ScriptProbe.Speed ScriptProbe.lanes[0]\n");
    ASSERT_TRUE(r.passed) << r.failure;
    EXPECT_EQ(out.str(),
              "ScriptProbe.Doubled 21 = 42\n"
              "ScriptProbe.Greeting \"you\" = hi you\n"
              "ScriptProbe.LaneAt 1 = {speed: 2.5}\n"
              "ScriptProbe.LaneAt 9 = null\n"
              "ScriptProbe.Itself = /A:ScriptProbe\n"
              "ScriptProbe.NameOf ScriptProbe[0] = A\n"
              "ScriptProbe.NameOf /Off:ScriptProbe = Off\n"
              "ScriptProbe.NameOf null = none\n"
              "ScriptProbe.Reset = null\n"
              "ScriptProbe.Speed ScriptProbe.lanes[0] = true\n");
    // Lane 0 starts at 1 and each of the two Speed calls adds 10, giving 21. A call on a copy that
    // was not written back would leave it at 1.
    EXPECT_FLOAT_EQ(probe->lanes[0].speed, 21.0f);
    EXPECT_EQ(probe->count, 0);

    // A script is any bytes: a quoted argument that is not UTF-8 is echoed, not thrown on.
    out.str("");
    r = Run("call -p ScriptProbe.Greeting \"\xe5\"\n");
    ASSERT_TRUE(r.passed) << r.failure;
    // The echoed command shows the invalid byte as the UTF-8 replacement character, while the
    // operation received and returned the raw byte, so the result ends in it unchanged.
    EXPECT_EQ(out.str(), "ScriptProbe.Greeting \"\xef\xbf\xbd\" = hi \xe5\n");

    struct Case {
        std::string line;
        std::string failure;
    };
    // An index is checked against the active probes, of which there is one here, so ScriptProbe[4]
    // fails. An object without the wanted component fails as well, rather than being passed as
    // null.
    const std::vector<Case> cases = {
        {"call -p", "usage: call [-p] Type.Operation"},
        {"call -p ScriptProbe.Doubled", "expects 1 argument(s), got 0"},
        {"call ScriptProbe.NameOf ScriptProbe[4]", "there are 1 active ScriptProbe"},
        {"call ScriptProbe.NameOf /A/B", "no ScriptProbe component on"},
        {"call ScriptProbe.NameOf 3", "expected a reference path or null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        r = Run(c.line);
        EXPECT_FALSE(r.passed);
        EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
    }
}

// A template's components answer like the scene's: the template path is written in quotes.
TEST_F(ScriptRunnerTest, TemplateComponentsAnswerTheirMembers) {
    GameObject& hero = scene.CreateTemplate("Hero");
    hero.AddComponent<ScriptProbe>()->count = 11;
    ScriptResult r =
        Run("expect \"#Hero:ScriptProbe.count\" == 11\n"
            "set \"#Hero:ScriptProbe.count\" 12\n"
            "expect \"#Hero.name\" == \"Hero\"\n"
            "call -p \"#Hero:ScriptProbe.Doubled\" 4\n");
    ASSERT_TRUE(r.passed) << r.failure;
    EXPECT_EQ(hero.GetComponent<ScriptProbe>()->count, 12);
    EXPECT_EQ(out.str(), "\"#Hero:ScriptProbe.Doubled\" 4 = 8\n");
    EXPECT_NE(Run("print \"#Nobody:ScriptProbe.count\"").failure.find("no object at \"#Nobody\""),
              std::string::npos);
}

TEST_F(ScriptRunnerTest, PrintShowsValuesAsAPlayerReadsThem) {
    // 0.1f is not exactly 0.1, and widened to double it would show extra digits. The print must
    // give the short form, 0.1.
    probe->speed = 0.1f;
    ASSERT_TRUE(Run("print ScriptProbe.numbers\nprint ScriptProbe.speed\nprint ScriptProbe.mood\n"
                    "print ScriptProbe.lanes[1]\nprint /A.position\n")
                    .passed);
    EXPECT_EQ(out.str(),
              "ScriptProbe.numbers = [4, 5, 6]\nScriptProbe.speed = 0.1\n"
              "ScriptProbe.mood = Angry\nScriptProbe.lanes[1] = {speed: 2.5}\n"
              "/A.position = [1, 2, 3]\n");
}

// Runs each command twice: first with no hooks, where it must fail and name what is missing, then
// with hooks that record their arguments as text. The enum arguments are recorded as numbers, so
// reordering those enums changes the expected strings.
TEST_F(ScriptRunnerTest, DeviceCommandsGoThroughTheHostOrSayTheyAreMissing) {
    struct Case {
        std::string line;
        std::string unavailable;  // failure without hooks
        std::string seen;         // what the hook received
    };
    const std::vector<Case> cases = {
        {"press /A/B", "line 1: press: the user interface is not available yet", "press B"},
        {"stick move 0.5 -1", "line 1: stick: input is not available yet", "stick 0 0.5 -1"},
        {"stick shoot release", "line 1: stick: input is not available yet", "stick 1 release"},
        {"key Escape down", "line 1: key: input is not available yet", "key Escape 1"},
        {"pointer 0.25 0.75 up", "line 1: pointer: input is not available yet",
         "pointer 0.25 0.75 2"},
        {"screenshot shot.png", "line 1: screenshot: rendering is not available yet",
         "screenshot shot.png"},
        {"gamepad connect", "line 1: gamepad: input is not available yet", "gamepad 0  0"},
        {"gamepad button North up", "line 1: gamepad: input is not available yet",
         "gamepad 3 North 0"},
        {"gamepad axis RightY -0.5", "line 1: gamepad: input is not available yet",
         "gamepad 4 RightY -0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Removes the hooks set for the previous case; with them in place the command would
        // succeed and the "not available" message could not be checked.
        host = {};
        ScriptResult r = Run(c.line);
        EXPECT_EQ(r.failure, c.unavailable);

        std::string seen;
        host.press = [&](GameObject& go, std::string&) {
            seen = "press " + go.name();
            return true;
        };
        // An empty optional means the stick was released, which differs from a stick held at 0 0.
        host.stick = [&](ScriptStick s, std::optional<Vector2> at, std::string&) {
            std::ostringstream o;
            o << "stick " << static_cast<int>(s);
            at ? o << " " << at->x << " " << at->y : o << " release";
            seen = o.str();
            return true;
        };
        host.key = [&](const std::string& k, bool down, std::string&) {
            seen = "key " + k + " " + std::to_string(down);
            return true;
        };
        host.pointer = [&](Vector2 at, ScriptPointer a, std::string&) {
            std::ostringstream o;
            o << "pointer " << at.x << " " << at.y << " " << static_cast<int>(a);
            seen = o.str();
            return true;
        };
        host.screenshot = [&](const std::filesystem::path& file, std::string&) {
            seen = "screenshot " + file.filename().string();
            // The script gives only a bare file name, so returning this makes the case pass only
            // if the runner has turned it into an absolute path before calling the hook.
            return file.is_absolute();
        };
        // One hook serves the different gamepad actions, with unused arguments left blank: connect
        // arrives with an empty name and value 0, hence the two spaces in "gamepad 0  0".
        host.gamepad = [&](ScriptGamepad action, const std::string& name, float value,
                           std::string&) {
            std::ostringstream o;
            o << "gamepad " << static_cast<int>(action) << " " << name << " " << value;
            seen = o.str();
            return true;
        };
        r = Run(c.line);
        EXPECT_TRUE(r.passed) << r.failure;
        EXPECT_EQ(seen, c.seen);
    }
    // A hook reports refusal by returning false and filling in error, and that text ends the
    // script's failure message. The lookup comes before the hook: /A/Nope fails as a missing
    // object, not with this text.
    host.press = [](GameObject&, std::string& error) {
        error = "not interactable";
        return false;
    };
    EXPECT_EQ(Run("\npress /A").failure, "line 2: press /A: not interactable");
    EXPECT_EQ(Run("press /A/Nope").failure, "line 1: press: no object at \"/A/Nope\"");
    EXPECT_EQ(Run("stick up 1 1").failure.rfind("line 1: ", 0), 0u);
    EXPECT_NE(Run("stick move 2 0").failure.find("[-1, 1]"), std::string::npos);
    // Missing words, an unknown action, an axis value of 1.5 and an unknown button state must each
    // be refused with a line number.
    for (const char* bad : {"gamepad", "gamepad plug", "gamepad button South", "gamepad axis LeftX",
                            "gamepad axis LeftX 1.5", "gamepad button South sideways"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Run(bad).failure.rfind("line 1: ", 0), 0u);
        EXPECT_FALSE(Run(bad).passed);
    }
}

// A path may continue through a reference into the object or component it names. From a game
// object it can reach a component's member, as target.text does, and from a component it can reach
// the object's own name, as caption.name does.
TEST_F(ScriptRunnerTest, ReferencesLeadOnToWhatTheyName) {
    GameObject& label = scene.CreateObject("Label", &scene.Find("/A")->transform());
    label.transform().setPosition({7, 0, 0});
    Text& text = *label.AddComponent<Text>();
    text.text = "Score 3";
    probe->target = &label;
    probe->others = {scene.Find("/A/B"), &label};
    probe->caption = &text;
    probe->hits = 2;
    struct Case {
        std::string line;
        std::string failure;  // empty: the line passes
    };
    const std::vector<Case> reads = {
        {"expect ScriptProbe.target == \"/A/Label\"", ""},
        {"expect ScriptProbe.target.active == true", ""},
        {"expect ScriptProbe.target.name == \"Label\"", ""},
        {"expect ScriptProbe.target.text == \"Score 3\"", ""},
        {"expect ScriptProbe.target.position.x ~= 7", ""},
        {"expect ScriptProbe.target.wings == 1", "\"/A/Label\" has no member wings"},
        {"expect ScriptProbe.others.count == 2", ""},
        {"expect ScriptProbe.others[0].name == \"B\"", ""},
        {"expect ScriptProbe.others[1].text == \"Score 3\"", ""},
        {"expect ScriptProbe.others[2].name == \"B\"", "index past the end of a list of 2"},
        {"expect ScriptProbe.caption.fontSize == 48", ""},
        {"expect ScriptProbe.caption.name == \"Label\"", ""},
        {"expect ScriptProbe.hits == 2", ""},
        {"expect ScriptProbe.button.active == true", "ScriptProbe.button is none"},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(c.line);
        const ScriptResult r = Run(c.line);
        EXPECT_EQ(r.passed, c.failure.empty()) << r.failure;
        // For a passing line the expected text is empty, and find of an empty string gives 0, so
        // this check holds by itself; the line above does the work there.
        EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
    }

    // Writes go through references too, and run-time state is as settable as configuration.
    ScriptResult r =
        Run("set ScriptProbe.target.text \"Score 4\"\n"
            "set ScriptProbe.others[0].position.y 5\n"
            "set ScriptProbe.hits 5\n"
            "set ScriptProbe.caption.fontSize 60\n"
            "set ScriptProbe.target.active false\n"
            "expect ScriptProbe.target.active == false\n"
            "expect ScriptProbe.caption.active == false\n");
    ASSERT_TRUE(r.passed) << r.failure;
    EXPECT_EQ(text.text, "Score 4");
    EXPECT_EQ(text.fontSize, 60);
    EXPECT_FLOAT_EQ(scene.Find("/A/B")->transform().position().y, 5);
    EXPECT_EQ(probe->hits, 5);
    EXPECT_FALSE(label.activeSelf());

    // With the reference cleared, the message names the full path and then the part that was
    // empty, so a reader sees where a long path broke.
    probe->target = nullptr;
    EXPECT_EQ(Run("frames 1\nset ScriptProbe.target.active true").failure,
              "line 2: ScriptProbe.target.active: ScriptProbe.target is none");
}

// An index picks among the active probes, and a path may stand where a value is expected. The
// values chain: count becomes 11 from the second probe, Add then brings the second to 11 + 11 =
// 22, and the offset built from both is 11 0 22.
TEST_F(ScriptRunnerTest, InstancesByIndexAndValuesReadFromTheGame) {
    GameObject& second = scene.CreateObject("Second");
    second.transform().setPosition({5, 0, 0});
    second.AddComponent<ScriptProbe>()->count = 11;
    // /Off carries a third probe, inactive: it has no index.
    ScriptResult r =
        Run("expect ScriptProbe[0].count == 3\n"
            "expect ScriptProbe[1].name == \"Second\"\n"
            "set ScriptProbe.count ScriptProbe[1].count\n"
            "set ScriptProbe.position.x ScriptProbe[1].position.x\n"
            "expect ScriptProbe[0].position.x == ScriptProbe[1].position.x\n"
            "wait-until ScriptProbe.count == ScriptProbe[1].count 1\n"
            "call ScriptProbe[1].Add ScriptProbe[0].count\n"
            "set ScriptProbe.offset ScriptProbe.count 0 ScriptProbe[1].count\n");
    ASSERT_TRUE(r.passed) << r.failure;
    EXPECT_EQ(probe->count, 11);
    EXPECT_EQ(second.GetComponent<ScriptProbe>()->count, 22);
    EXPECT_FLOAT_EQ(probe->transform().position().x, 5);
    EXPECT_EQ(probe->offset, Vector3(11, 0, 22));

    struct Case {
        std::string script;
        std::string failure;  // the whole message
    };
    // Whole messages are compared here, as they come in two forms: some repeat the script line
    // before the reason, others name just the path that could not be followed.
    const std::vector<Case> cases = {
        {"frames 1\nexpect ScriptProbe[2].count == 1",
         "line 2: ScriptProbe[2]: there are 2 active ScriptProbe"},
        {"expect ScriptProbe[x].count == 1",
         "line 1: expect ScriptProbe[x].count == 1: an instance index is a whole number: "
         "ScriptProbe[x].count"},
        {"frames 1\nset ScriptProbe.count Nope.count",
         "line 2: set ScriptProbe.count Nope.count: unknown type Nope"},
        {"frames 1\n\nset ScriptProbe.count ScriptProbe.nope",
         "line 3: ScriptProbe.nope: ScriptProbe has no member nope"},
        {"frames 2\nprint ScriptProbe[1].wings",
         "line 2: ScriptProbe[1].wings: ScriptProbe has no member wings"},
        {"expect ScriptProbe.count == ScriptProbe.label",
         "line 1: expect ScriptProbe.count == ScriptProbe.label: cannot compare a number with a "
         "string (actual 11)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script).failure, c.failure);
    }
}

// A press target may be a member instead of an object path. A button reference leads to the object
// that carries it, and a plain object reference is passed on as it is, even to /A/B, which has no
// button; refusing is left to the hook.
TEST_F(ScriptRunnerTest, PressTakesAReferenceToAButton) {
    GameObject& play = scene.CreateObject("Play");
    Button& button = *play.AddComponent<Button>();
    probe->button = &button;
    probe->target = scene.Find("/A/B");
    std::string seen;
    host.press = [&](GameObject& go, std::string&) {
        seen = go.name();
        return true;
    };
    ASSERT_TRUE(Run("press ScriptProbe.button").passed);
    EXPECT_EQ(seen, "Play");
    ASSERT_TRUE(Run("press ScriptProbe.target").passed);
    EXPECT_EQ(seen, "B");

    // The user interface refuses what a player could not press.
    host.press = [](GameObject& go, std::string& error) { return UISystem::Press(go, error); };
    button.interactable = false;
    EXPECT_EQ(Run("frames 1\npress ScriptProbe.button").failure,
              "line 2: press ScriptProbe.button: Play is not interactable");
    // Made interactable again first, so that being inactive is the one reason left for the next
    // refusal.
    button.interactable = true;
    play.SetActive(false);
    EXPECT_EQ(Run("press ScriptProbe.button").failure,
              "line 1: press ScriptProbe.button: Play is not active");
    EXPECT_EQ(Run("press ScriptProbe.count").failure,
              "line 1: press ScriptProbe.count: ScriptProbe.count is not a reference to a button");
    probe->button = nullptr;
    EXPECT_EQ(Run("press ScriptProbe.button").failure,
              "line 1: ScriptProbe.button: ScriptProbe.button is none");
    EXPECT_EQ(Run("press ScriptProbe.nope").failure.rfind("line 1: ", 0), 0u);
}

TEST_F(ScriptRunnerTest, ClockMovesTheLocalClockForward) {
    // The offset is shared by the whole process, so the test checks the change relative to it and
    // restores it at the end. The check on the run does not abort the test, so the restore is
    // reached even when the script fails.
    const double before = Clock::OffsetMinutes();
    EXPECT_TRUE(Run("clock +90").passed);
    EXPECT_DOUBLE_EQ(Clock::OffsetMinutes(), before + 90);
    Clock::SetOffsetMinutes(before);
}

}  // namespace
}  // namespace vm
