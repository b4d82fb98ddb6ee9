/*
 * Loads JSON content into a Scene through ContentLoader and checks the objects, references and
 * error messages that come out. Two small component types, one with a field of each kind under
 * test and one with none, are registered for reflection so that content can name them. The tests
 * pass template and scene text directly from memory, or point the loader at a directory. The
 * probe's created hook copies some of its configuration, which lets the tests tell whether fields,
 * overrides and references were in place before the hook ran. Failing loads are compared by
 * message, and no probe may have woken in them.
 */
#include "engine/content_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/spinner.h"

namespace vm {

namespace {

// Content writes these values by name, so "Angry" in a probe's fields becomes ProbeMood::Angry,
// while a name outside the list is refused.
enum class ProbeMood { Calm, Angry };

// A record held by value inside a component's list. It gives errors and references a deeper path
// to report, such as fields/lanes/1/start for the second lane's start.
struct ProbeLane {
    VM_RECORD(ProbeLane)
    float speed = 0;
    // A reference inside a record has to be resolved just like one directly on the component, and
    // "./" in it still counts from the template copy that the component belongs to.
    Ref<GameObject> start;
};

}  // namespace

// The order here shows in the message for an unknown name, "expected one of Calm, Angry", which a
// case below compares. A new enumerator has to be added here as well as in the enum.
VM_ENUM(ProbeMood, Calm, Angry)

VM_REFLECT_RECORD(ProbeLane) {
    // The string is the key used in JSON and in error paths. A missing key leaves the member's
    // initial value, so the lane {} in the record list case is accepted and the error is reported
    // for the lane after it.
    b.Field("speed", &Self::speed);
    b.Field("start", &Self::start);
}

namespace {

// Remembers what its configuration looked like when its created hook ran.
class LoaderProbe : public Behaviour {
    VM_COMPONENT(LoaderProbe, Behaviour)
  public:
    int count = 0;
    // Starts at 1 because the registration below sets 1 as the minimum; a probe whose content
    // leaves the field out then holds a permitted value.
    int every = 1;
    std::string label;
    ProbeMood mood = ProbeMood::Calm;
    Ref<GameObject> target;
    Ref<Transform> targetTransform;
    // Typed as a component, so a path that names just an object picks the LoaderProbe on it, and
    // "path:Type" has to name a type that fits.
    Ref<LoaderProbe> peer;
    std::vector<Ref<GameObject>> list;
    std::vector<ProbeLane> lanes;

    // Registered as state rather than as a field: the loader knows the name but refuses to take a
    // value for it from content, with a message different from the one for an unknown field.
    bool awake = false;
    // Minus one means the hook has not run, which keeps that apart from a hook that ran while
    // count was still 0.
    int countAtAwake = -1;
    // A plain pointer taken once in the hook. Reading target later would give the finally resolved
    // object and hide a hook that ran too early.
    GameObject* targetAtAwake = nullptr;

  protected:
    // Copies the values instead of checking them here, so that a test can compare them with the
    // finished scene after the load has returned.
    void Awake() override {
        awake = true;
        countAtAwake = count;
        targetAtAwake = target.get();
    }
};

// A component without a life of its own.
class LoaderTag : public Component {
    // Deriving from Component and not Behaviour matters: the cases below expect "enabled" on it to
    // be refused, and they use it as the component that exists but does not fit a LoaderProbe
    // reference.
    VM_COMPONENT(LoaderTag, Component)
};

}  // namespace

VM_REFLECT(LoaderProbe) {
    b.Field("count", &Self::count);
    // AtLeast(1) makes the loader reject 0 with "expected at least 1, got 0" rather than raise it
    // to 1.
    b.Field("every", &Self::every).AtLeast(1);
    b.Field("label", &Self::label);
    b.Field("mood", &Self::mood);
    b.Field("target", &Self::target);
    b.Field("targetTransform", &Self::targetTransform);
    b.Field("peer", &Self::peer);
    b.Field("list", &Self::list);
    b.Field("lanes", &Self::lanes);
    // State, unlike Field, lets the loader answer that the name is run-time state and not content.
    b.State("awake", &Self::awake);
}

VM_REFLECT(LoaderTag) {}

namespace {

// The path carries meaning: the file's base name is the template's name. Template("Car", ...) is
// found as "Car", and a "name" inside the text may be left out but may not differ.
ContentFile Template(const std::string& name, const std::string& text) {
    return {"content/templates/" + name + ".json", text};
}
// This path is the prefix that the expected messages for scene errors begin with, so changing it
// breaks the comparisons below.
ContentFile SceneFile(const std::string& text) {
    return {"content/scene.json", text};
}

// Gives null both when the path finds no object and when the object has no LoaderProbe.
LoaderProbe* ProbeAt(Scene& scene, const char* path) {
    GameObject* go = scene.Find(path);
    return go ? go->GetComponent<LoaderProbe>() : nullptr;
}

TEST(ContentLoader, ShippedContentLoads) {
    Scene scene;
    std::string error;
    ContentStats stats;
    ASSERT_TRUE(ContentLoader::LoadDirectory(scene, VM_SOURCE_DIR "/content", error, &stats))
        << error;
    for (const char* path : {"/Manager", "/Main Camera", "/Canvas", "/Canvas/Loading"}) {
        EXPECT_NE(scene.Find(path), nullptr) << path;
    }
    // The game manager shows the loading panel as soon as it is created.
    EXPECT_TRUE(scene.Find("/Canvas/Loading")->activeSelf());
    EXPECT_EQ(scene.Find("/Canvas")->layer(), Scene::NameToLayer("UI"));
    // The demo turns the beacon; a script drives it through its operations.
    ASSERT_NE(scene.FindTemplate("Beacon"), nullptr);
    EXPECT_NE(scene.FindObjectOfType<Spinner>(), nullptr);
    // The loader's counts are compared with the scene itself and not with fixed numbers, so adding
    // or removing shipped content does not break the test.
    EXPECT_EQ(stats.templates, scene.templates().size());
    EXPECT_EQ(stats.sceneObjects, scene.CountObjects());
}

// Two templates where the first (by file order) places the second, references in every form,
// and overrides that reach through a nested placement.
TEST(ContentLoader, TemplatesPlacementsReferencesAndOverrides) {
    Scene scene;
    // Car stands before Wheel although it needs it, so the loader cannot simply build templates in
    // the order given. The reference forms are "." and "./" for the placed copy, "#" for a
    // template, "/" for the scene, and ":Type" for a chosen component.
    const std::vector<ContentFile> templates = {
        Template("Car", R"({
          "name": "Car", "tag": "Car", "layer": "Cars",
          "components": [{"type": "LoaderProbe", "fields": {
              "count": 1, "target": "./Body/Wheel", "peer": "./Body/Wheel",
              "list": [".", "#Wheel", "./Body"]}}],
          "children": [{"name": "Body", "children": [
              {"template": "Wheel", "transform": {"position": [1, 0, 0]}}]}]
        })"),
        Template("Wheel", R"({
          "name": "Wheel", "transform": {"position": [0, 5, 0], "scale": [2, 2, 2]},
          "components": [{"type": "LoaderProbe", "enabled": false,
                          "fields": {"count": 2, "target": ".", "label": "wheel",
                                     "lanes": [{"speed": 3.5, "start": "./Hub"}]}}],
          "children": [{"name": "Hub"}]
        })"),
    };
    // Manager comes first and refers to objects under Taxi, which is created after it, so
    // references can be resolved only once the objects exist. The layers table here also serves
    // the templates.
    const ContentFile sceneFile = SceneFile(R"({
      "layers": {"8": "Cars"},
      "objects": [
        {"name": "Manager", "components": [{"type": "LoaderProbe", "fields": {
            "target": "/Taxi/Body/Wheel/Hub", "targetTransform": "/Manager",
            "peer": "/Taxi:LoaderProbe", "mood": "Angry"}}]},
        {"template": "Car", "name": "Taxi", "transform": {"position": [10, 0, 0]},
         "overrides": [
            {"path": "Body/Wheel", "component": "LoaderProbe",
             "fields": {"count": 7, "target": "./Body"}, "enabled": true},
            {"path": "Body/Wheel/Hub", "active": false}]},
        {"name": "Hidden", "active": false, "components": [{"type": "LoaderProbe"}]}
      ]
    })");
    std::string error;
    ASSERT_TRUE(ContentLoader::Load(scene, templates, sceneFile, error)) << error;

    // The template itself, with its nested copy of Wheel.
    GameObject* car = scene.FindTemplate("Car");
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->isTemplate());
    // The template says "Cars" and the number 8 comes from the scene file, so the scene's layer
    // names must be known by the time a template's layer is looked up.
    EXPECT_EQ(car->layer(), 8);
    LoaderProbe* carProbe = car->GetComponent<LoaderProbe>();
    GameObject* carWheel = scene.Find("#Car/Body/Wheel");
    ASSERT_NE(carWheel, nullptr);
    EXPECT_TRUE(carWheel->isTemplate());
    EXPECT_EQ(carProbe->target.get(), carWheel);
    // The content gives the same path for target and peer. The type of the field decides whether
    // the object or its LoaderProbe is stored.
    EXPECT_EQ(carProbe->peer.get(), carWheel->GetComponent<LoaderProbe>());
    // Fatal on purpose, because the indexing below would read past the end of a shorter list.
    ASSERT_EQ(carProbe->list.size(), 3u);
    EXPECT_EQ(carProbe->list[0].get(), car);
    // "#Wheel" means the separate Wheel template, whereas "./Body/Wheel" above leads to Car's
    // nested copy of it.
    EXPECT_EQ(carProbe->list[1].get(), scene.FindTemplate("Wheel"));
    EXPECT_EQ(carProbe->list[2].get(), scene.Find("#Car/Body"));
    // "./" inside the placed Wheel starts from that copy, not from the Wheel template.
    LoaderProbe* nested = carWheel->GetComponent<LoaderProbe>();
    EXPECT_EQ(nested->target.get(), carWheel);
    EXPECT_EQ(nested->lanes.at(0).start.get(), scene.Find("#Car/Body/Wheel/Hub"));
    EXPECT_FLOAT_EQ(nested->lanes.at(0).speed, 3.5f);
    // A placement replaces a transform member as a whole: [1, 0, 0] stands in for the template's
    // [0, 5, 0], where adding them would give [1, 5, 0]. Scale is not mentioned in the placement,
    // so the template's [2, 2, 2] stays.
    EXPECT_EQ(carWheel->transform().localPosition(), Vector3(1, 0, 0));  // the placement's
    EXPECT_EQ(carWheel->transform().localScale(), Vector3(2, 2, 2));     // the template's

    // The scene's copy of Car, with the overrides applied.
    GameObject* taxi = scene.Find("/Taxi");
    ASSERT_NE(taxi, nullptr);
    EXPECT_TRUE(taxi->activeInHierarchy());
    EXPECT_EQ(taxi->tag(), "Car");
    EXPECT_EQ(taxi->transform().position(), Vector3(10, 0, 0));
    LoaderProbe* taxiWheel = ProbeAt(scene, "/Taxi/Body/Wheel");
    ASSERT_NE(taxiWheel, nullptr);
    // An override changes the fields it lists and nothing else: count goes from the template's 2
    // to 7, while label, not listed, is still "wheel".
    EXPECT_EQ(taxiWheel->count, 7);
    EXPECT_EQ(taxiWheel->label, "wheel");
    EXPECT_TRUE(taxiWheel->enabled());
    EXPECT_EQ(taxiWheel->target.get(), scene.Find("/Taxi/Body"));  // "./" of the Taxi copy
    EXPECT_FALSE(scene.Find("/Taxi/Body/Wheel/Hub")->activeSelf());
    // The reference was written in the Car template as "./Body/Wheel". In the scene's copy it must
    // lead to Taxi's own wheel and not back into the template.
    EXPECT_EQ(ProbeAt(scene, "/Taxi")->target.get(), scene.Find("/Taxi/Body/Wheel"));
    // The template's own copy keeps its values.
    EXPECT_EQ(nested->count, 2);
    EXPECT_FALSE(nested->enabled());

    LoaderProbe* manager = ProbeAt(scene, "/Manager");
    // Hub is switched off by an override, yet the reference to it still resolves.
    EXPECT_EQ(manager->target.get(), scene.Find("/Taxi/Body/Wheel/Hub"));
    EXPECT_EQ(manager->targetTransform.get(), &scene.Find("/Manager")->transform());
    EXPECT_EQ(manager->peer.get(), ProbeAt(scene, "/Taxi"));
    EXPECT_EQ(manager->mood, ProbeMood::Angry);

    // Created hooks ran only after everything was configured and resolved.
    EXPECT_TRUE(manager->awake);
    EXPECT_EQ(manager->targetAtAwake, scene.Find("/Taxi/Body/Wheel/Hub"));
    // The wheel template says 2, so 7 shows that the override was applied before the hook ran and
    // not afterwards.
    EXPECT_EQ(taxiWheel->countAtAwake, 7);
    EXPECT_FALSE(nested->awake);  // templates never wake
    // An object that starts inactive is configured by the load but its hook has not run.
    EXPECT_FALSE(ProbeAt(scene, "/Hidden")->awake);
}

// `depth` objects, each the only child of the one before.
std::string NestedObjects(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        // Each object opens two JSON levels, its own brace and the children bracket. With 200
        // objects inside the scene's brace and list that makes 402 levels, over the bound of 256.
        text += R"({"name": "n", "children": [)";
    }
    for (int i = 0; i < depth; ++i) {
        text += "]}";
    }
    return text;
}

// T0 places T1, which places T2, and so on: each file is shallow, the whole is not.
std::vector<ContentFile> ChainOfTemplates(int length) {
    std::vector<ContentFile> chain;
    for (int i = 0; i < length; ++i) {
        const std::string name = "T" + std::to_string(i);
        // The last template gets an empty child list and ends the chain. With a length of 70, T0
        // to T69 nest 70 objects deep and pass the bound of 64, while the JSON of each file stays
        // a few levels deep and does not meet the 256 bound.
        const std::string next =
            i + 1 < length ? R"({"template": "T)" + std::to_string(i + 1) + R"("})" : "";
        chain.push_back(
            Template(name, R"({"name": ")" + name + R"(", "children": [)" + next + "]}"));
    }
    return chain;
}

// T0 places `copies` of T1, each of which places `copies` of T2, and so on.
std::vector<ContentFile> GridOfTemplates(int levels, int copies) {
    std::vector<ContentFile> grid;
    for (int i = 0; i < levels; ++i) {
        const std::string name = "T" + std::to_string(i);
        std::string children;
        // The last level has no children. With 8 levels of 10 the whole grid would be 11111111
        // objects. Counted depth first with T0 as object 1, the tenth T6 inside the open branch is
        // object 99992, so its child 8 is number 100001, the first over the limit; the expected
        // path names exactly that child.
        for (int c = 0; i + 1 < levels && c < copies; ++c) {
            children += (c ? ", " : "") + std::string(R"({"template": "T)") +
                        std::to_string(i + 1) + R"(", "name": "c)" + std::to_string(c) + R"("})";
        }
        grid.push_back(
            Template(name, R"({"name": ")" + name + R"(", "children": [)" + children + "]}"));
    }
    return grid;
}

TEST(ContentLoader, ErrorsNameTheFileAndThePath) {
    // One broken input and the message it must give. Templates may be faulty by themselves:
    // several cases place nothing in the scene and still expect the load to fail.
    struct Case {
        const char* name;
        std::vector<ContentFile> templates;
        std::string scene;
        std::string expected;  // the whole message, or a part of it when `exact` is false
        bool exact = false;
    };
    // Supplies two valid targets, /Manager and /Manager/Canvas, so that a reference case fails
    // only at the path it means to break.
    const std::string manager = R"({"name": "Manager", "children": [{"name": "Canvas"}]})";
    // Puts the manager at /objects/0 and the probe at /objects/1 as its only component, which is
    // why the expected paths below begin with /objects/1/components/0/fields.
    auto withProbe = [&](const std::string& fields) {
        return R"({"objects": [)" + manager +
               R"(, {"name": "P", "components": [{"type": "LoaderProbe", "fields": )" + fields +
               "}]}]}";
    };
    // A message is the file, the path to the faulty value and the reason. Paths count from 0: in
    // the first case children/1 is UI, the second child, and components/1 is its probe, after the
    // tag. Where a template is at fault, its own file is named.
    const std::vector<Case> cases = {
        {"broken reference",
         {},
         R"({"objects": [{"name": "Manager", "children": [{"name": "Canvas"},
             {"name": "UI", "components": [{"type": "LoaderTag"},
              {"type": "LoaderProbe", "fields": {"target": "/Manager/Canvas/Loading"}}]}]}]})",
         "content/scene.json: /objects/0/children/1/components/1/fields/target: no object at "
         "\"/Manager/Canvas/Loading\"",
         true},
        {"unknown type",
         {},
         R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "content/scene.json: /objects/0/components/0/type: unknown component type \"Nope\"",
         true},
        {"unknown field",
         {},
         withProbe(R"({"speed": 1})"),
         "content/scene.json: /objects/1/components/0/fields/speed: LoaderProbe has no field "
         "\"speed\"",
         true},
        {"run-time state",
         {},
         withProbe(R"({"awake": true})"),
         "content/scene.json: /objects/1/components/0/fields/awake: LoaderProbe.awake is run-time "
         "state the game keeps, not content",
         true},
        {"type error",
         {},
         withProbe(R"({"count": "three"})"),
         "/objects/1/components/0/fields/count: expected a number, got \"three\""},
        {"non-integer", {}, withProbe(R"({"count": 1.5})"), "fields/count: expected an integer"},
        {"below the field's minimum",
         {},
         withProbe(R"({"every": 0})"),
         "content/scene.json: /objects/1/components/0/fields/every: expected at least 1, got 0",
         true},
        {"unknown enumerator",
         {},
         withProbe(R"({"mood": "Sad"})"),
         "fields/mood: expected one of Calm, Angry"},
        {"error inside a record list",
         {},
         withProbe(R"({"lanes": [{}, {"speed": true}]})"),
         "/objects/1/components/0/fields/lanes/1/speed: expected a number"},
        {"unknown record member",
         {},
         withProbe(R"({"lanes": [{"sped": 1}]})"),
         "fields/lanes/0/sped: ProbeLane has no field sped"},
        {"broken reference in a list",
         {},
         withProbe(R"({"list": ["/Manager", "/Gone"], "lanes": [{"start": "/Manager/Canvas"}]})"),
         "content/scene.json: /objects/1/components/0/fields/list/1: no object at \"/Gone\"",
         true},
        {"broken reference in a record",
         {},
         withProbe(R"({"lanes": [{"start": "/Manager"}, {"speed": 2, "start": "/Manager/X"}]})"),
         "/objects/1/components/0/fields/lanes/1/start: no object at \"/Manager/X\""},
        {"wrong component type",
         {},
         withProbe(R"({"peer": "/Manager"})"),
         "fields/peer: no LoaderProbe component on \"/Manager\""},
        {"component named but not there",
         {},
         withProbe(R"({"peer": "/P:LoaderTag"})"),
         "fields/peer: no LoaderTag component on \"/P\""},
        {"component of another type",
         {},
         R"({"objects": [{"name": "P", "components": [{"type": "LoaderTag"},
             {"type": "LoaderProbe", "fields": {"peer": "/P:LoaderTag"}}]}]})",
         "\"/P:LoaderTag\" is a LoaderTag, not a LoaderProbe"},
        {"object reference naming a component",
         {},
         withProbe(R"({"target": "/P:LoaderProbe"})"),
         "expected an object, but \"/P:LoaderProbe\" names a component"},
        {"unknown type in a reference",
         {},
         withProbe(R"({"target": "/P:Nope"})"),
         "unknown component type \"Nope\""},
        {"path without a root",
         {},
         withProbe(R"({"target": "Manager"})"),
         "a reference is a path starting with"},
        {"relative path in the scene",
         {},
         withProbe(R"({"target": "./Canvas"})"),
         "only meaningful inside a template"},
        {"template referring to the scene",
         {Template("T", R"({"components": [{"type": "LoaderProbe",
                            "fields": {"target": "/Manager"}}]})")},
         R"({"objects": []})",
         "content/templates/T.json: /components/0/fields/target: a template cannot refer to an "
         "object of the scene"},
        {"unknown template",
         {},
         R"({"objects": [{"template": "Bus"}]})",
         "content/scene.json: /objects/0/template: no template \"Bus\"",
         true},
        {"template cycle",
         {Template("A", R"({"name": "A", "children": [{"template": "B"}]})"),
          Template("B", R"({"name": "B", "children": [{"name": "x", "children": [
                            {"template": "A"}]}]})")},
         R"({"objects": []})",
         "templates place each other in a cycle: A -> B -> A"},
        {"template placing itself",
         {Template("A", R"({"children": [{"template": "A"}]})")},
         R"({"objects": []})",
         "cycle: A -> A"},
        {"template named unlike its file",
         {Template("A", R"({"name": "B"})")},
         R"({"objects": []})",
         "content/templates/A.json: /name: a template is named as its file"},
        {"override of a missing object",
         {Template("A", R"({"children": [{"name": "x"}]})")},
         R"({"objects": [{"template": "A", "overrides": [{"path": "y", "active": false}]}]})",
         "content/scene.json: /objects/0/overrides/0/path: no object at \"y\" in A",
         true},
        {"override of a missing component",
         {Template("A", R"({"children": [{"name": "x"}]})")},
         R"({"objects": [{"template": "A", "overrides": [{"path": "x",
             "component": "LoaderProbe", "fields": {"count": 1}}]}]})",
         "/objects/0/overrides/0/component: no LoaderProbe component on \"x\""},
        {"override field error",
         {Template("A", R"({"components": [{"type": "LoaderProbe"}]})")},
         R"({"objects": [{"template": "A", "overrides": [{"component": "LoaderProbe",
             "fields": {"count": false}}]}]})",
         "content/scene.json: /objects/0/overrides/0/fields/count: expected a number"},
        {"error inside a placed template names its file",
         {Template("A", R"({"components": [{"type": "LoaderProbe", "fields": {"x": 1}}]})")},
         R"({"objects": []})",
         "content/templates/A.json: /components/0/fields/x"},
        {"enabled on a plain component",
         {},
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderTag", "enabled": false}]}]})",
         "/objects/0/components/0/enabled: LoaderTag is not a behaviour"},
        {"transform as a component",
         {},
         R"({"objects": [{"name": "A", "components": [{"type": "Transform"}]}]})",
         "the transform is written as the object's \"transform\" member"},
        {"unknown object member",
         {},
         R"({"objects": [{"name": "A", "childs": []}]})",
         "/objects/0/childs: unknown object member \"childs\""},
        {"unknown transform member",
         {},
         R"({"objects": [{"name": "A", "transform": {"pos": [0, 0, 0]}}]})",
         "/objects/0/transform/pos: unknown transform member"},
        {"bad vector",
         {},
         R"({"objects": [{"name": "A", "transform": {"scale": [1, 2]}}]})",
         "/objects/0/transform/scale: expected [x, y, z]"},
        {"unknown layer",
         {},
         R"({"objects": [{"name": "A", "layer": "Nowhere"}]})",
         "/objects/0/layer: unknown layer \"Nowhere\""},
        {"bad layer number",
         {},
         R"({"layers": {"40": "Far"}, "objects": []})",
         "/layers/40: a layer number is 0 to 31"},
        {"object without a name",
         {},
         R"({"objects": [{"tag": "x"}]})",
         "/objects/0/name: every object needs a name"},
        {"unknown scene member", {}, R"({"object": []})", "content/scene.json: /object: unknown"},
        {"invalid JSON",
         {},
         R"({"objects": [)",
         "content/scene.json: invalid JSON: parse error at line 1, column 14"},
        {"invalid template JSON",
         {Template("A", "{,}")},
         R"({"objects": []})",
         "content/templates/A.json: invalid JSON"},
        {"a line break in a member's name stays on the line",
         {},
         R"({"objects": [{"name": "A", "components": [{"type": "LoaderTag", "en\nabled": 0}]}]})",
         "content/scene.json: /objects/0/components/0/en\\nabled: "},
        {"objects nested beyond the bound",
         {},
         R"({"objects": [)" + NestedObjects(200) + "]}",
         "content/scene.json: nested more than 256 levels deep",
         true},
        {"values nested far beyond the bound",
         {},
         R"({"objects": [], "layers": )" + std::string(100000, '[') + std::string(100000, ']') +
             "}",
         "content/scene.json: nested more than 256 levels deep",
         true},
        {"templates placing each other beyond the bound", ChainOfTemplates(70),
         R"({"objects": [{"template": "T0"}]})", "objects nested more than 64 deep"},
        {"a template placed ten by ten at eight levels", GridOfTemplates(8, 10),
         R"({"objects": [{"template": "T0"}]})",
         "content/templates/T6.json: /children/8: the content would create more than 100000 "
         "objects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps templates, layers and objects of one failed load out of
        // the next.
        Scene scene;
        std::string error;
        EXPECT_FALSE(ContentLoader::Load(scene, c.templates, SceneFile(c.scene), error));
        if (c.exact) {
            EXPECT_EQ(error, c.expected);
        } else {
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        }
        // The message has to stay on one line even if it quotes content; the case with a line
        // break in a member's name expects it written as a backslash and an n.
        EXPECT_EQ(error.find('\n'), std::string::npos);
        // Nothing woke up on a broken scene.
        for (LoaderProbe* p : scene.FindObjectsOfType<LoaderProbe>(true)) {
            // The load may already have created probes when it meets the error. Their hooks must
            // still be held back, and a case that created none passes here trivially.
            EXPECT_FALSE(p->awake);
        }
    }
}

TEST(ContentLoader, DirectoryErrorsNameTheMissingFile) {
    Scene scene;
    std::string error;
    EXPECT_FALSE(ContentLoader::LoadDirectory(scene, "/nonexistent/content/", error));
    // rfind with position 0 can match only at the very start, so this checks a prefix. The message
    // names content/scene.json and not the directory that was passed in, and the reason after it
    // is left open.
    EXPECT_EQ(error.rfind("content/scene.json: ", 0), 0u) << error;
}

}  // namespace
}  // namespace vm
