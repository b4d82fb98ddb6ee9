// The UI's look with a real GL context: a panel dims what is drawn below it, the selected
// control wears a ring, disabled controls fade, text casts its shadow.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/rendering.h"
#include "platform/ui.h"

namespace vm {
namespace {

constexpr int kW = 270;  // a quarter of the 1080×1920 reference
constexpr int kH = 480;

struct Rgb {
    int r, g, b;
};

class RenderUILookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        rs = RenderSystem::CreateOffscreen(kW, kH, error);
        ASSERT_TRUE(rs) << error;
        scene.AddSystem(rs.get());
        UISystem::Reset();
        GameObject& camGo = scene.CreateObject("Camera");
        camGo.transform().setPosition({0, 0, -5});
        auto* cam = camGo.AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = {0.5f, 0.5f, 0.5f, 1};
        canvas = &scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
    }
    void TearDown() override {
        if (rs) {
            scene.RemoveSystem(rs.get());
        }
        UISystem::Reset();
    }

    // A rectangle centred at (x, y) canvas units from the canvas centre.
    GameObject& Add(const char* name, Transform& parent, Vector2 at, Vector2 size) {
        GameObject& go = scene.CreateObject(name, &parent);
        auto* rt = go.AddComponent<RectTransform>();
        rt->anchoredPosition = at;
        rt->sizeDelta = size;
        return go;
    }
    Image& AddImage(const char* name, Transform& parent, Vector2 at, Vector2 size, Color c) {
        auto* img = Add(name, parent, at, size).AddComponent<Image>();
        img->color = c;
        return *img;
    }
    // The pixel at a canvas point (canvas units from the centre, y up).
    Rgb At(Vector2 canvasPoint) {
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        EXPECT_TRUE(rs->ReadScreen(rgb, w, h));
        const int x = static_cast<int>((540 + canvasPoint.x) * 0.25f);
        const int y = static_cast<int>((960 + canvasPoint.y) * 0.25f);  // from the bottom
        const size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // Pixels darker than `below` inside a canvas rectangle.
    int DarkPixels(Vector2 centre, Vector2 size, int below) {
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        EXPECT_TRUE(rs->ReadScreen(rgb, w, h));
        int n = 0;
        for (int y = static_cast<int>((960 + centre.y - size.y / 2) * 0.25f);
             y < static_cast<int>((960 + centre.y + size.y / 2) * 0.25f); ++y) {
            for (int x = static_cast<int>((540 + centre.x - size.x / 2) * 0.25f);
                 x < static_cast<int>((540 + centre.x + size.x / 2) * 0.25f); ++x) {
                const size_t i =
                    (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
                n += rgb[i] < below ? 1 : 0;
            }
        }
        return n;
    }
    void Frame() { scene.RunFrame(1.0f / 60.0f); }

    Scene scene;
    std::unique_ptr<RenderSystem> rs;
    GameObject* canvas = nullptr;
};

TEST_F(RenderUILookTest, PanelDimsWhatIsBelowSelectionRingsDisabledFadesTextCastsShadow) {
    Image& backdrop =
        AddImage("Backdrop", canvas->transform(), {-300, 650}, {300, 300}, {1, 1, 1, 1});
    (void)backdrop;
    GameObject& panelGo = Add("Panel", canvas->transform(), {0, 0}, {1000, 1900});
    auto* panel = panelGo.AddComponent<UIPanel>();

    Image& playImage =
        AddImage("Play", panelGo.transform(), {0, 0}, {400, 160}, {0.3f, 0.75f, 0.95f, 1});
    playImage.cornerRadius = 40;
    auto* play = playImage.gameObject().AddComponent<Button>();
    Image& offImage = AddImage("Off", panelGo.transform(), {-250, -400}, {300, 160}, {1, 1, 1, 1});
    auto* off = offImage.gameObject().AddComponent<Button>();
    off->interactable = false;
    AddImage("On", panelGo.transform(), {250, -400}, {300, 160}, {1, 1, 1, 1})
        .gameObject()
        .AddComponent<Button>();

    const Vector2 labelAt{0, 350}, labelSize{900, 240};
    auto* label = Add("Label", panelGo.transform(), labelAt, labelSize).AddComponent<Text>();
    label->text = "MENU";
    label->fontSize = 160;
    label->fontStyle = FontStyle::Bold;
    label->alignment = TextAnchor::MiddleCenter;
    label->color = {1, 1, 1, 1};
    label->shadowColor = {0, 0, 0, 1};

    // Without a dim, a selection or a shadow.
    Frame();
    const Rgb backdropBright = At({-300, 650});
    const Vector2 ringSpot{0, 80 + 6};  // just above the button, inside the ring
    const Rgb ringBefore = At(ringSpot);
    EXPECT_EQ(DarkPixels(labelAt, labelSize, 40), 0);
    EXPECT_GT(backdropBright.r, 240);

    panel->dimColor = {0, 0, 0, 0.5f};
    UINavigation::Select(play);
    label->shadowOffset = {10, -10};
    Frame();
    if (const char* keep = std::getenv("VM_KEEP_PICTURES")) {
        std::string error;
        ASSERT_TRUE(rs->SaveScreenshot(std::string(keep) + "/ui_look.png", error)) << error;
    }

    // The backdrop, drawn before the panel, is dimmed; the panel's own button is not.
    const Rgb backdropDim = At({-300, 650});
    EXPECT_LT(backdropDim.r, backdropBright.r - 60);
    EXPECT_GT(At({-150, 0}).b, 180);
    // The ring: warm where the background showed before.
    const Rgb ring = At(ringSpot);
    EXPECT_GT(ring.r, 200);
    EXPECT_LT(ring.b, 120);
    EXPECT_GT(std::abs(ring.r - ringBefore.r) + std::abs(ring.b - ringBefore.b), 100);
    // The disabled button is dimmer than its usable neighbour.
    EXPECT_LT(At({-250, -400}).r, At({250, -400}).r - 40);
    // The shadow puts dark pixels beside the letters.
    EXPECT_GT(DarkPixels(labelAt, labelSize, 40), 30);
}

}  // namespace
}  // namespace vm
