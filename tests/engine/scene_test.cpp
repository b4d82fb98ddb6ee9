/*
 * Checks how a scene runs its objects: the order of hooks, destruction and handles, copying from
 * templates and reuse of copies, transforms, and routines and delayed calls, plus an event type on
 * its own. Most tests put a recording component on objects, drive the scene one fixed frame at a
 * time and compare the trace of hooks with an exact list. The trace is shared by all recorders and
 * is emptied whenever it is read, so each comparison covers just what happened since the last
 * read. Hooks that run at once, during a call, are thus told apart from those that wait for a
 * frame.
 */
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/time.h"

namespace vm {

namespace {

// Holds strings and not pointers, so entries can still be compared after the object that wrote
// them has been freed.
std::vector<std::string> gTrace;

// Writes every hook it receives to the trace, tagged with its object's name.
class Recorder : public Behaviour {
    VM_COMPONENT(Recorder, Behaviour)
  public:
    Ref<GameObject> target;
    Ref<Transform> targetTransform;
    int value = 0;
    int hits = 0;               // reflected run-time state
    Ref<GameObject> lastHitBy;  // reflected run-time state
    // Lets a test act from inside a hook, for example destroy or deactivate an object. It is not
    // reflected, so a copy made by Instantiate does not carry it and records without side effects.
    std::function<void(Recorder&, const char*)> onHook;
    // Set in Start and left out of the reflection on purpose of the copy tests: a copy that has
    // not started yet must still read zero here.
    Vector3 positionAtStart{};
    // Counts freed memory, which comes later than OnDestroy. It runs on across tests, so a test
    // sets it to 0 right before the part it measures.
    static int destructed;
    ~Recorder() override { ++destructed; }

  protected:
    // The entry is written before the callback runs, so hooks that the callback sets off appear
    // after the one that caused them.
    void Hook(const char* what) {
        gTrace.push_back(gameObject().name() + "." + what);
        if (onHook) {
            onHook(*this, what);
        }
    }
    void Awake() override { Hook("Awake"); }
    void OnEnable() override { Hook("OnEnable"); }
    void OnDisable() override { Hook("OnDisable"); }
    void OnDestroy() override { Hook("OnDestroy"); }
    // The position is taken before the callback can move the object.
    void Start() override {
        positionAtStart = transform().position();
        Hook("Start");
    }
    void Update() override { Hook("Update"); }
};
int Recorder::destructed = 0;

}  // namespace

// Field and State differ when an object is copied: Instantiate carries over a Field, while a State
// starts at its default in the copy. References among the fields are also redirected when they
// point inside the copied tree.
VM_REFLECT(Recorder) {
    b.Field("target", &Self::target);
    b.Field("targetTransform", &Self::targetTransform);
    b.Field("value", &Self::value);
    b.State("hits", &Self::hits);
    b.State("lastHitBy", &Self::lastHitBy);
}

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class SceneTest : public ::testing::Test {
  protected:
    // A test may end with entries it never read, so the trace is emptied before the next one.
    void SetUp() override { gTrace.clear(); }
    Scene scene;
};

// Hands over the entries and leaves the trace empty in one step. Calling it without using the
// result throws away the hooks of the setup.
std::vector<std::string> Take() {
    return std::exchange(gTrace, {});
}

TEST_F(SceneTest, LifecycleOrderOfActiveAndInactiveObjects) {
    struct Case {
        const char* name;
        bool startActive;
        std::vector<std::string> atCreation;
        std::vector<std::string> afterActivation;
    };
    // Both cases expect the same two hooks, once each, but at different moments: an active object
    // wakes its component when it is added, an inactive one when it is activated. The empty list
    // in the first case also shows that activating an active object does nothing.
    const std::vector<Case> cases = {
        {"active", true, {"a.Awake", "a.OnEnable"}, {}},
        {"inactive", false, {}, {"a.Awake", "a.OnEnable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = scene.CreateObject("a");
        go.SetActive(c.startActive);
        Take();
        auto* r = go.AddComponent<Recorder>();
        EXPECT_EQ(Take(), c.atCreation);
        go.SetActive(true);
        EXPECT_EQ(Take(), c.afterActivation);
        // The first-frame hook waits for the frame, then every-frame follows.
        scene.RunFrame(kFrame);
        EXPECT_EQ(Take(), (std::vector<std::string>{"a.Start", "a.Update"}));
        // The second call changes nothing, and deactivating the object afterwards finds the
        // component already disabled, so one OnDisable is expected for all three calls.
        r->setEnabled(false);
        r->setEnabled(false);
        go.SetActive(false);
        EXPECT_EQ(Take(), (std::vector<std::string>{"a.OnDisable"}));
        // The component is already disabled, so destroying it brings OnDestroy without another
        // OnDisable.
        scene.Destroy(&go);
        EXPECT_EQ(Take(), (std::vector<std::string>{"a.OnDestroy"}));
    }
}

TEST_F(SceneTest, ParentActivationReachesChildrenOnlyOnRealTransitions) {
    GameObject& parent = scene.CreateObject("p");
    GameObject& child = scene.CreateObject("c", &parent.transform());
    child.AddComponent<Recorder>();
    child.SetActive(false);
    Take();
    // The child is already off by itself, so switching the parent off is no change for it and
    // brings no hook.
    parent.SetActive(false);
    child.SetActive(true);  // still inside an inactive parent
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(child.activeInHierarchy());
    parent.SetActive(true);
    // There is no Awake in the list, because the component woke when it was added to the then
    // active child. Awake runs once, OnEnable on every return.
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.OnEnable"}));
}

TEST_F(SceneTest, DeactivatingInsideAHookStopsTheRemainingHooks) {
    GameObject& go = scene.CreateObject("a");
    // The object is off while the components are added, so both are still asleep and wake in one
    // activation.
    go.SetActive(false);
    auto* first = go.AddComponent<Recorder>();
    go.AddComponent<Recorder>();
    // Turning the object off in the first Awake must cancel all that was still to come: that
    // component's own OnEnable and both hooks of the second one.
    first->onHook = [](Recorder& r, const char* what) {
        if (std::string(what) == "Awake") {
            r.gameObject().SetActive(false);
        }
    };
    go.SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Awake"}));
    EXPECT_FALSE(go.activeInHierarchy());
    first->onHook = nullptr;
    go.SetActive(true);
    // The first component has had its Awake and gets just OnEnable. The second was never reached,
    // so it gets both now.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.OnEnable", "a.Awake", "a.OnEnable"}));
}

TEST_F(SceneTest, StartRunsAfterTheSpawnerPlacedTheObject) {
    GameObject& tmpl = scene.CreateTemplate("Car");
    tmpl.AddComponent<Recorder>();
    GameObject& copy = scene.Instantiate(tmpl);
    copy.transform().setPosition({5, 0, 7});
    // These come from the copy alone: adding the component to the template left nothing in the
    // trace. Both run inside Instantiate, before the position is set, and Start waits for the
    // frame, so it can see (5, 0, 7).
    EXPECT_EQ(Take(), (std::vector<std::string>{"Car.Awake", "Car.OnEnable"}));
    scene.RunFrame(kFrame);
    EXPECT_EQ(copy.GetComponent<Recorder>()->positionAtStart, Vector3(5, 0, 7));
    // A template never wakes.
    EXPECT_FALSE(tmpl.activeInHierarchy());
    // The search passes over the template's own Recorder, which also exists at this point.
    EXPECT_EQ(scene.FindObjectOfType<Recorder>(), copy.GetComponent<Recorder>());
}

TEST_F(SceneTest, ObjectsCreatedDuringUpdateStartNextFrame) {
    GameObject& spawner = scene.CreateObject("spawner");
    auto* r = spawner.AddComponent<Recorder>();
    GameObject& tmpl = scene.CreateTemplate("spawned");
    tmpl.AddComponent<Recorder>();
    r->onHook = [&](Recorder& self, const char* what) {
        // The frame check limits the test to one spawn; without it the second frame would create
        // another object and add its hooks to the trace.
        if (std::string(what) == "Update" && Time::frameCount() == 1) {
            self.gameObject().scene().Instantiate(tmpl);
        }
    };
    scene.RunFrame(kFrame);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"spawner.Awake", "spawner.OnEnable", "spawner.Start",
                                        "spawner.Update", "spawned.Awake", "spawned.OnEnable"}));
    // The new object starts ahead of the spawner's Update, as all pending Starts run before the
    // Updates of a frame.
    scene.RunFrame(kFrame);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"spawned.Start", "spawner.Update", "spawned.Update"}));
}

TEST_F(SceneTest, DestroyedObjectsReadAsNoneAtOnceAndAreFreedAtFrameEnd) {
    GameObject& parent = scene.CreateObject("p");
    GameObject& child = scene.CreateObject("c", &parent.transform());
    auto* r = child.AddComponent<Recorder>();
    // Two handles, one to the component and one to its object, because destroying the object has
    // to empty both.
    Ref<Recorder> ref(r);
    Ref<GameObject> goRef(&child);
    scene.RunFrame(kFrame);
    Take();
    Recorder::destructed = 0;

    scene.Destroy(&child);
    // The hooks run inside Destroy. From here on the child is gone for handles, its parent, path
    // lookup and type search, even though its memory is still there.
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.OnDisable", "c.OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_EQ(parent.transform().childCount(), 0u);
    EXPECT_EQ(scene.Find("/p/c"), nullptr);
    EXPECT_EQ(scene.FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(Recorder::destructed, 0);  // memory lives until the frame ends
    scene.Destroy(&child);               // a second destroy is harmless
    scene.RunFrame(kFrame);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Recorder::destructed, 1);
}

TEST_F(SceneTest, DestroyDuringUpdateStopsTheVictimThisFrame) {
    GameObject& killer = scene.CreateObject("killer");
    GameObject& victim = scene.CreateObject("victim");
    victim.AddComponent<Recorder>();
    // The victim got its Recorder before the killer did, and that decides the order of updates.
    // The killer object itself was created first.
    auto* k = killer.AddComponent<Recorder>();
    scene.RunFrame(kFrame);
    Take();
    k->onHook = [&](Recorder&, const char* what) {
        if (std::string(what) == "Update") {
            scene.Destroy(&victim);
        }
    };
    scene.RunFrame(kFrame);
    // The victim updates first (creation order) this frame, then never again.
    EXPECT_EQ(Take(), (std::vector<std::string>{"victim.Update", "killer.Update",
                                                "victim.OnDisable", "victim.OnDestroy"}));
    // The callback holds a reference to the victim, which is freed by now, so it must not run in
    // the frames that follow.
    k->onHook = nullptr;
    // Half a second is 30 frames of a sixtieth. After 29 of them, about 0.483 seconds, the object
    // must still exist; two more frames follow so that rounding in the summed time cannot decide
    // the result.
    scene.Destroy(&killer, 0.5f);
    for (int i = 0; i < 29; ++i) {
        scene.RunFrame(kFrame);
    }
    EXPECT_NE(scene.Find("/killer"), nullptr);
    scene.RunFrame(kFrame);
    scene.RunFrame(kFrame);
    EXPECT_EQ(scene.Find("/killer"), nullptr);
}

TEST_F(SceneTest, HandlesSurviveSlotReuse) {
    GameObject& a = scene.CreateObject("a");
    Ref<GameObject> old(&a);
    scene.Destroy(&a);
    // The frame frees the object, and only then can its slot be taken again.
    scene.RunFrame(kFrame);
    GameObject& b = scene.CreateObject("b");  // may reuse a's slot
    // The old handle must stay empty even if the new object sits in the same slot, so a handle has
    // to know more than the slot.
    EXPECT_FALSE(old);
    EXPECT_TRUE(Ref<GameObject>(&b));
}

TEST_F(SceneTest, InstantiateRemapsReferencesInsideTheCopyAndKeepsOthers) {
    GameObject& outside = scene.CreateObject("Outside");
    GameObject& tmpl = scene.CreateTemplate("Car");
    GameObject& wheel = scene.CreateObject("Wheel", &tmpl.transform());
    auto* root = tmpl.AddComponent<Recorder>();
    // The three values cover the cases of a copy: a reference into the copied tree, a reference
    // out of it and a plain value. The wheel's reference below points back up to the root.
    root->target = &wheel;
    root->targetTransform = &outside.transform();
    root->value = 7;
    auto* onWheel = wheel.AddComponent<Recorder>();
    onWheel->target = &tmpl;
    onWheel->setEnabled(false);

    // References inside the tree now lead to the matching parts of the copy, so two copies do not
    // share a wheel. The reference to the outside object is kept as it is, and so is the disabled
    // state.
    GameObject& copy = scene.Instantiate(tmpl);
    auto* copyRoot = copy.GetComponent<Recorder>();
    GameObject* copyWheel = &copy.transform().Find("Wheel")->gameObject();
    EXPECT_EQ(copyRoot->target.get(), copyWheel);
    EXPECT_EQ(copyRoot->targetTransform.get(), &outside.transform());
    EXPECT_EQ(copyRoot->value, 7);
    EXPECT_EQ(copyWheel->GetComponent<Recorder>()->target.get(), &copy);
    EXPECT_FALSE(copyWheel->GetComponent<Recorder>()->enabled());
    // Template searches work on a template that was never instantiated.
    EXPECT_EQ(tmpl.GetComponentInChildren<Recorder>(), root);
}

TEST_F(SceneTest, AComponentFoundInAnEarlyBranchIsNotLostToItsSiblings) {
    GameObject& root = scene.CreateObject("Root");
    GameObject& first = scene.CreateObject("First", &root.transform());
    // This empty sibling is visited after the branch that holds the component. A search that let
    // the later, empty result replace the earlier one would return null.
    scene.CreateObject("Second", &root.transform());
    GameObject& deep = scene.CreateObject("Deep", &first.transform());
    auto* r = deep.AddComponent<Recorder>();
    first.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(true), r);
    // Without the argument inactive objects are passed over. The component's own object is still
    // switched on, but its parent is off, which is enough to hide it.
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), nullptr);
}

TEST_F(SceneTest, RuntimeStateIsNotCopiedFromALiveObject) {
    GameObject& live = scene.CreateObject("Live");
    auto* r = live.AddComponent<Recorder>();
    scene.RunFrame(kFrame);
    r->positionAtStart = {1, 2, 3};  // runtime state
    r->hits = 4;                     // reflected runtime state, readable by scripts
    r->lastHitBy = &live;
    r->value = 2;
    // Of the four values set above, positionAtStart is not reflected and hits and lastHitBy are
    // State, so they start fresh. Only value is a Field and reaches the copy.
    GameObject& copy = scene.Instantiate(live);
    const Recorder& c = *copy.GetComponent<Recorder>();
    EXPECT_EQ(c.positionAtStart, Vector3(0, 0, 0));
    EXPECT_EQ(c.hits, 0);
    EXPECT_EQ(c.lastHitBy.get(), nullptr);
    EXPECT_EQ(c.value, 2);
}

TEST_F(SceneTest, ADestroyedCopyOfATemplateComesBackAsANewCopy) {
    GameObject& tmpl = scene.CreateTemplate("Bird");
    GameObject& wing = scene.CreateObject("Wing", &tmpl.transform());
    wing.transform().setLocalPosition({1, 0, 0});
    auto* body = tmpl.AddComponent<Recorder>();
    body->target = &wing;
    body->value = 7;
    wing.AddComponent<Recorder>()->setEnabled(false);

    GameObject& first = scene.Instantiate(tmpl, {5, 0, 0}, IdentityRotation());
    scene.RunFrame(kFrame);
    // The copy is changed in each way that could leak into a reused one: a field, a state, the
    // name and the place of a child.
    Recorder& r = *first.GetComponent<Recorder>();
    r.value = 99;
    r.hits = 3;
    first.setName("Renamed");
    first.transform().GetChild(0)->setLocalPosition({9, 9, 9});
    const Ref<GameObject> oldHandle(&first);
    const Ref<Recorder> oldRecorder(&r);
    scene.Destroy(&first);
    // Its memory lives to the frame's end, so it is not handed out again before.
    GameObject& sameFrame = scene.Instantiate(tmpl);
    EXPECT_NE(&sameFrame, &first);
    scene.Destroy(&sameFrame);
    // At the end of this frame both destroyed copies become free for reuse.
    scene.RunFrame(kFrame);
    Take();

    GameObject& again = scene.Instantiate(tmpl, {2, 0, 0}, IdentityRotation());
    // Either of the two may come back; the test does not depend on which.
    EXPECT_TRUE(&again == &first || &again == &sameFrame);
    const Recorder& c = *again.GetComponent<Recorder>();
    EXPECT_EQ(again.name(), "Bird");
    // The values are those of the template, not the 99, 3 and \"Renamed\" left by the earlier use.
    // The reference below must also lead to this copy's own wing.
    EXPECT_EQ(c.value, 7);
    EXPECT_EQ(c.hits, 0);
    EXPECT_EQ(again.transform().position(), Vector3(2, 0, 0));
    EXPECT_EQ(again.transform().GetChild(0)->localPosition(), Vector3(1, 0, 0));
    EXPECT_EQ(c.target.get(), &again.transform().GetChild(0)->gameObject());
    EXPECT_FALSE(again.transform().GetChild(0)->gameObject().GetComponent<Recorder>()->enabled());
    // Handles to the destroyed copy stay none: the refilled one has a new identity.
    EXPECT_FALSE(oldHandle);
    EXPECT_FALSE(oldRecorder);
    EXPECT_TRUE(Ref<GameObject>(&again));
    scene.RunFrame(kFrame);
    // A reused copy goes through its whole life again, starting with Awake. The wing's component
    // is disabled, so it wakes but gets no OnEnable, Start or Update.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Bird.Awake", "Bird.OnEnable", "Wing.Awake",
                                                "Bird.Start", "Bird.Update"}));
    EXPECT_EQ(c.positionAtStart, Vector3(2, 0, 0));
    EXPECT_EQ(scene.Find("/Bird"), &again);
}

TEST_F(SceneTest, ACopyPlacedUnderAnotherGoesBackOnItsOwnAndAReshapedCopyIsFreed) {
    GameObject& tileTemplate = scene.CreateTemplate("Tile");
    GameObject& birdTemplate = scene.CreateTemplate("Bird");
    birdTemplate.AddComponent<Recorder>()->value = 3;
    GameObject& tile = scene.Instantiate(tileTemplate);
    // The bird becomes a child of the tile's copy, so destroying the tile takes the bird with it.
    // They come from different templates and have to be kept for reuse separately.
    GameObject& bird = scene.Instantiate(birdTemplate, &tile.transform());
    GameObject& reshaped = scene.Instantiate(birdTemplate);
    // The extra component means this copy no longer matches its template. Reusing it would hand
    // out a bird with two Recorders, so it is freed instead.
    reshaped.AddComponent<Recorder>();
    scene.Destroy(&tile);
    scene.Destroy(&reshaped);
    Recorder::destructed = 0;
    scene.RunFrame(kFrame);
    EXPECT_EQ(Recorder::destructed, 2);  // the reshaped copy's two; the bird's waits

    // The tile's copy lost the bird it carried, so it is whole again; the bird is whole too.
    EXPECT_EQ(&scene.Instantiate(tileTemplate), &tile);
    EXPECT_EQ(tile.transform().childCount(), 0u);
    GameObject& nextBird = scene.Instantiate(birdTemplate);
    EXPECT_EQ(&nextBird, &bird);
    // The transform and the one Recorder, as in the template.
    EXPECT_EQ(nextBird.components().size(), 2u);
}

TEST_F(SceneTest, TransformHierarchyAndLookAt) {
    GameObject& parent = scene.CreateObject("p");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setEulerAngles({0, 90, 0});
    GameObject& child = scene.CreateObject("c", &parent.transform());
    child.transform().setLocalPosition({0, 0, 1});
    // The parent's quarter turn about y sends the child's +z offset to +x, so it ends at 10 + 1 =
    // 11 with z near 0.
    const Vector3 p = child.transform().position();
    EXPECT_NEAR(p.x, 11, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    child.transform().SetParent(nullptr);  // world pose stays
    EXPECT_NEAR(child.transform().position().x, 11, 1e-5);

    const Quaternion before = child.transform().rotation();
    child.transform().LookAt(child.transform().position());  // zero direction: unchanged
    EXPECT_EQ(child.transform().rotation(), before);
    child.transform().LookAt(child.transform().position() + Vector3(0, 0, -3));
    EXPECT_NEAR(child.transform().forward().z, -1, 1e-5);
    // With no parent the child is now a root, so its path is /c and no longer /p/c.
    EXPECT_EQ(scene.Find("/c"), &child);
}

TEST(Math, EulerAnglesAreZThenXThenY) {
    const Quaternion q = EulerToQuaternion({90, 90, 0});
    // Turning about x first sends +z to -y, which the turn about y keeps; y first would give +x.
    const Vector3 v = q * Vector3(0, 0, 1);
    EXPECT_NEAR(v.y, -1, 1e-5);
    // The angles must come back as they went in: 200 stays 200 and does not turn into -160. An x
    // of 30 is well away from 90, where y and z can no longer be told apart.
    const Vector3 e = QuaternionToEuler(EulerToQuaternion({30, 200, 10}));
    EXPECT_NEAR(e.x, 30, 1e-3);
    EXPECT_NEAR(e.y, 200, 1e-3);
    EXPECT_NEAR(e.z, 10, 1e-3);
}

// ---- routines and delayed calls -------------------------------------------------------------

class Waiter : public Behaviour {
    VM_COMPONENT(Waiter, Behaviour)
  public:
    std::vector<std::string> log;
    int invoked = 0;
    void Hit() { ++invoked; }
    // Follows the scaled clock, so it stands still at a time scale of 0. The routine after it
    // waits just as long on real time and is the counterpart in the same test.
    Routine Scaled() {
        co_await WaitSeconds{1.0f};
        log.push_back("scaled");
    }
    Routine Real() {
        co_await WaitSecondsRealtime{1.0f};
        log.push_back("real");
    }
    Routine Frames() {
        log.push_back("f0");
        co_await NextFrame{};
        log.push_back("f1");
        co_await EndOfFrame{};
        log.push_back("end");
        // The outer routine goes on when the inner one has finished, not when it first waits.
        co_await Child();
        log.push_back("after child");
    }
    Routine Child() {
        log.push_back("child");
        co_await NextFrame{};
        log.push_back("child done");
    }
};

}  // namespace

// Nothing is registered, so a copy would start with an empty log and a count of 0.
VM_REFLECT(Waiter) {}

namespace {

TEST_F(SceneTest, RoutinesAndDelayedCallsUnderTimeScaleZero) {
    GameObject& go = scene.CreateObject("w");
    auto* w = go.AddComponent<Waiter>();
    w->StartRoutine(w->Scaled());
    w->StartRoutine(w->Real());
    w->Invoke(&Waiter::Hit, 0.5f);
    Time::setTimeScale(0);
    // 90 frames are 1.5 seconds, past the one-second wait, but the scaled clock has not moved. So
    // the real-time routine is done while the other one and the delayed call are still pending.
    for (int i = 0; i < 90; ++i) {
        scene.RunFrame(kFrame);
    }
    EXPECT_EQ(w->log, std::vector<std::string>{"real"});
    EXPECT_EQ(w->invoked, 0);
    EXPECT_TRUE(w->IsInvoking());
    Time::setTimeScale(1);
    // One frame more than a full second, so that rounding in the summed time does not matter. The
    // call was due after half of it and must have run once, without repeating.
    for (int i = 0; i < 61; ++i) {
        scene.RunFrame(kFrame);
    }
    EXPECT_EQ(w->log, (std::vector<std::string>{"real", "scaled"}));
    EXPECT_EQ(w->invoked, 1);
    EXPECT_FALSE(w->IsInvoking());
}

TEST_F(SceneTest, RoutineFrameStepsAndNestedRoutines) {
    GameObject& go = scene.CreateObject("w");
    auto* w = go.AddComponent<Waiter>();
    w->StartRoutine(w->Frames());
    EXPECT_EQ(w->log, std::vector<std::string>{"f0"});  // runs at once to its first wait
    scene.RunFrame(kFrame);
    // A single frame carries the routine through two waits: it resumes for NextFrame, then again
    // at the end of the same frame, and starts the child, which runs at once to its own wait.
    EXPECT_EQ(w->log, (std::vector<std::string>{"f0", "f1", "end", "child"}));
    scene.RunFrame(kFrame);
    // The child finishes in this frame and the outer routine continues in the same one, without
    // losing a frame in between.
    EXPECT_EQ(w->log.back(), "after child");
}

TEST_F(SceneTest, RoutinesStopWhenDisabledAndCallsWhenDestroyed) {
    GameObject& go = scene.CreateObject("w");
    auto* w = go.AddComponent<Waiter>();
    w->StartRoutine(w->Scaled());
    w->Invoke(&Waiter::Hit, 0.1f);
    w->setEnabled(false);
    w->setEnabled(true);
    // 70 frames are about 1.17 seconds, enough for the routine to have written its entry if
    // enabling the component had started it again.
    for (int i = 0; i < 70; ++i) {
        scene.RunFrame(kFrame);
    }
    EXPECT_TRUE(w->log.empty());  // the routine was stopped with the disable
    EXPECT_EQ(w->invoked, 1);     // delayed calls survive a disable

    w->Invoke(&Waiter::Hit, 0.1f);
    scene.Destroy(&go);
    // 20 frames are about 0.33 seconds, well past the 0.1 second delay, and the object is freed at
    // the end of the first of them.
    for (int i = 0; i < 20; ++i) {
        scene.RunFrame(kFrame);
    }
    SUCCEED();  // a cancelled call on a freed object would be caught by the sanitizer
}

TEST(Event, HandlersMayUnsubscribeAndSubscribeWhileRaised) {
    Event<int, int> changed;
    std::vector<std::string> calls;
    int a = 0, b = 0, c = 0;
    // The address passed with a handler is its key, used later to remove it. This handler removes
    // one that is still waiting for its turn and adds a new one during the same call.
    changed.Subscribe(&a, [&](int n, int) {
        calls.push_back("a" + std::to_string(n));
        changed.Unsubscribe(&b);
        changed.Subscribe(&c, [&](int m, int) { calls.push_back("c" + std::to_string(m)); });
    });
    changed.Subscribe(&b, [&](int n, int) { calls.push_back("b" + std::to_string(n)); });
    changed.Invoke(1, 0);
    // b was removed before its turn and is skipped, while c was added too late to be called in
    // this round.
    EXPECT_EQ(calls, std::vector<std::string>{"a1"});
    // Without this the second round would run the first handler again and subscribe c once more.
    changed.Unsubscribe(&a);
    changed.Invoke(2, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "c2"}));
}

}  // namespace
}  // namespace vm
