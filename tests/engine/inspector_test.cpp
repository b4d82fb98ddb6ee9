// The developer inspector: what it lists from the reflection tables, what it writes back, and
// the overlay drawn over an off-screen frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/inspector.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace vm {
namespace {

// A component with configuration and run-time state of its own.
class InspectedLamp : public Behaviour {
    VM_COMPONENT(InspectedLamp, Behaviour)
  public:
    float brightness = 1;
    Ref<Camera> watchedBy;
    int flickers = 0;  // run-time state
};

}  // namespace

VM_REFLECT(InspectedLamp) {
    b.Field("brightness", &Self::brightness);
    b.Field("watchedBy", &Self::watchedBy);
    b.State("flickers", &Self::flickers);
}

namespace {

bool Has(const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

const render::InspectedValue* Find(const std::vector<render::InspectedValue>& values,
                                   const std::string& name) {
    for (const auto& v : values) {
        if (v.name == name) {
            return &v;
        }
    }
    return nullptr;
}

TEST(InspectorModelTest, ListsBaseFieldsFirstThenPropertiesAndWritesThemBack) {
    Scene scene;
    GameObject& camGo = scene.CreateObject("Cam");
    Camera& cam = *camGo.AddComponent<Camera>();
    GameObject& go = scene.CreateObject("Slider");
    go.AddComponent<RectTransform>();
    Slider& slider = *go.AddComponent<Slider>();

    const auto values = render::InspectComponent(slider);
    ASSERT_FALSE(values.empty());
    // Selectable's fields come before the slider's own.
    EXPECT_EQ(values.front().name, "interactable");
    const auto* maxValue = Find(values, "maxValue");
    ASSERT_NE(maxValue, nullptr);
    EXPECT_EQ(maxValue->value, Json(1.0));
    EXPECT_FALSE(maxValue->property);

    std::string error;
    EXPECT_TRUE(render::WriteInspectedValue(slider, "maxValue", 10, error)) << error;
    EXPECT_FLOAT_EQ(slider.maxValue, 10);
    EXPECT_TRUE(render::WriteInspectedValue(cam, "fieldOfView", 24.5, error)) << error;
    EXPECT_FLOAT_EQ(cam.fieldOfView, 24.5f);

    // A wrong kind of value and an unknown name are refused and leave the object alone.
    EXPECT_FALSE(render::WriteInspectedValue(cam, "fieldOfView", "wide", error));
    EXPECT_FLOAT_EQ(cam.fieldOfView, 24.5f);
    EXPECT_FALSE(render::WriteInspectedValue(cam, "zoom", 2, error));
    EXPECT_NE(error.find("zoom"), std::string::npos);

    // References are paths into the live scene.
    GameObject& canvasGo = scene.CreateObject("Canvas");
    Canvas& canvas = *canvasGo.AddComponent<Canvas>();
    EXPECT_TRUE(render::WriteInspectedValue(canvas, "worldCamera", "/Cam:Camera", error)) << error;
    EXPECT_EQ(canvas.worldCamera.get(), &cam);
    EXPECT_FALSE(render::WriteInspectedValue(canvas, "worldCamera", "/Nobody:Camera", error));

    // The members a script names show here too: a reference knows what it names, and every
    // component answers its object's members after its own.
    const auto canvasValues = render::InspectComponent(canvas);
    const auto* worldCamera = Find(canvasValues, "worldCamera");
    ASSERT_NE(worldCamera, nullptr);
    EXPECT_EQ(worldCamera->reference, &cam);
    const auto* name = Find(canvasValues, "name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->kind, MemberKind::Common);
    EXPECT_EQ(name->value, "Canvas");
    EXPECT_TRUE(render::WriteInspectedValue(canvas, "active", false, error)) << error;
    EXPECT_FALSE(canvasGo.activeSelf());
}

class RenderInspectorTest : public ::testing::Test {
  protected:
    static constexpr int kW = 540;
    static constexpr int kH = 960;
    void SetUp() override {
        std::string error;
        rs = RenderSystem::CreateOffscreen(kW, kH, error);
        ASSERT_TRUE(rs) << error;
        scene.AddSystem(rs.get());
        GameObject& camGo = scene.CreateObject("Main Camera");
        camGo.transform().setPosition({0, 2, -6});
        camGo.transform().LookAt({0, 0, 0});
        Camera& cam = *camGo.AddComponent<Camera>();
        cam.clearFlags = CameraClearFlags::SolidColor;
        cam.backgroundColor = {0.2f, 0.8f, 0.3f, 1};
    }
    void TearDown() override {
        if (rs) {
            scene.RemoveSystem(rs.get());
        }
        UISystem::Reset();
    }
    // How many pixels of the top-left quarter differ from the clear colour.
    int ChangedPixels() {
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        EXPECT_TRUE(rs->ReadScreen(rgb, w, h));
        int changed = 0;
        for (int y = h / 2; y < h; ++y) {
            for (int x = 0; x < w / 2; ++x) {
                const size_t i =
                    (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
                changed += std::abs(rgb[i] - 51) + std::abs(rgb[i + 1] - 204) > 30 ? 1 : 0;
            }
        }
        return changed;
    }
    void Frame() { scene.RunFrame(1.0f / 60.0f); }

    Scene scene;
    std::unique_ptr<RenderSystem> rs;
};

TEST_F(RenderInspectorTest, OverlayShowsTheTreeDownToTheSelectionAndItsFields) {
    GameObject& taxi = scene.CreateObject("Taxi");
    taxi.transform().setPosition({100, 0, 0});  // out of view: only the overlay changes pixels
    GameObject& wheel = scene.CreateObject("Wheel", &taxi.transform());
    GameObject& hub = scene.CreateObject("Hub", &wheel.transform());
    hub.AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Cylinder);
    hub.AddComponent<MeshRenderer>()->castShadows = false;
    auto* lamp = hub.AddComponent<InspectedLamp>();
    lamp->flickers = 2;
    lamp->watchedBy = scene.Find("/Main Camera")->GetComponent<Camera>();
    scene.CreateObject("Parked", &taxi.transform()).SetActive(false);

    Frame();
    EXPECT_EQ(ChangedPixels(), 0);
    EXPECT_FALSE(rs->inspectorVisible());

    rs->SetInspectorVisible(true);
    rs->InspectorSelect(&hub);
    Frame();
    const render::Inspector& inspector = render::InspectorOf(*rs);
    const auto& tree = inspector.lastTreeRows();
    EXPECT_TRUE(Has(tree, "0:Main Camera"));
    EXPECT_TRUE(Has(tree, "0:Taxi"));
    // Opened down to the selection; inactive objects are listed too.
    EXPECT_TRUE(Has(tree, "1:Wheel"));
    EXPECT_TRUE(Has(tree, "1:Parked"));
    EXPECT_TRUE(Has(tree, "2:Hub"));
    const auto& fields = inspector.lastFieldRows();
    EXPECT_TRUE(Has(fields, "MeshRenderer.castShadows = false"));
    EXPECT_TRUE(Has(fields, "MeshFilter.mesh = Cylinder"));
    // Run-time state is listed and marked; a reference says whether what it names is active.
    EXPECT_TRUE(Has(fields, "InspectedLamp.flickers = 2 [state]"));
    EXPECT_TRUE(Has(fields, "InspectedLamp.watchedBy = /Main Camera:Camera (active)"));
    EXPECT_GT(ChangedPixels(), 2000);

    // A destroyed selection empties the panel without a crash.
    scene.Destroy(&hub);
    Frame();
    EXPECT_EQ(rs->inspectorSelection(), nullptr);
    EXPECT_TRUE(inspector.lastFieldRows().empty());
    EXPECT_FALSE(Has(inspector.lastTreeRows(), "2:Hub"));

    rs->SetInspectorVisible(false);
    Frame();
    EXPECT_EQ(ChangedPixels(), 0);
}

TEST_F(RenderInspectorTest, HeadlessHasNoOverlay) {
    scene.RemoveSystem(rs.get());
    rs.reset();
    auto headless = RenderSystem::CreateHeadless();
    headless->SetInspectorVisible(true);
    EXPECT_FALSE(headless->inspectorVisible());
}

}  // namespace
}  // namespace vm
