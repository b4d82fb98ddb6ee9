// Rendering with a real GL context on the offscreen driver.

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/rendering.h"
#include "platform/ui.h"

namespace vm {
namespace {

// The pixel positions and counts below are worked out for this size. Canvas units come out at a
// quarter: a width of 700 covers 175 pixels.
constexpr int kW = 270;
constexpr int kH = 480;

struct Rgb {
    int r, g, b;
};

// Gives each test its own scene with an off-screen renderer attached as a system. Tests fill the
// scene with the helpers, call Frame to draw it and then read pixels back. The scene is handed a
// plain pointer to the renderer, which the fixture owns, so the renderer is detached before it is
// destroyed.
class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        rs = RenderSystem::CreateOffscreen(kW, kH, error);
        ASSERT_TRUE(rs) << error;
        scene.AddSystem(rs.get());
        // The quality level is global, and shadows depend on it, so each test starts from the same
        // one.
        QualitySettings::SetQualityLevel(2);
    }
    void TearDown() override {
        // The pointer is null when creation failed; teardown still runs after a fatal failure in
        // SetUp.
        if (rs) {
            scene.RemoveSystem(rs.get());
        }
        UISystem::Reset();
    }

    Camera& AddCamera(Vector3 position, Vector3 lookAt) {
        GameObject& go = scene.CreateObject("Camera");
        // The position comes first because LookAt turns the object from where it stands at that
        // moment.
        go.transform().setPosition(position);
        go.transform().LookAt(lookAt);
        return *go.AddComponent<Camera>();
    }
    void AddSun() {
        GameObject& go = scene.CreateObject("Sun");
        // The rotation gives the light its direction: 50 degrees downwards, turned 30 degrees to
        // one side.
        go.transform().setEulerAngles({50, -30, 0});
        go.AddComponent<Light>();
    }
    MeshRenderer& AddShape(PrimitiveType type, Vector3 position, Color color,
                           Vector3 scale = {1, 1, 1}) {
        GameObject& go = scene.CreateObject("Shape");
        go.transform().setPosition(position);
        go.transform().setLocalScale(scale);
        go.AddComponent<MeshFilter>()->mesh = Mesh::Primitive(type);
        auto* r = go.AddComponent<MeshRenderer>();
        // Each shape gets a material of its own, so recolouring one leaves the others alone.
        r->sharedMaterials = {std::make_shared<Material>(color)};
        return *r;
    }
    // Reads back the whole last frame on each call and picks one pixel. Rows arrive from the
    // bottom, so the row is flipped: yFromTop 2 is row 477 of 480. Coordinates aren't checked, so
    // callers must stay inside the picture.
    Rgb Pixel(int x, int yFromTop) {
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        EXPECT_TRUE(rs->ReadScreen(rgb, w, h));
        const size_t i = (static_cast<size_t>(h - 1 - yFromTop) * static_cast<size_t>(w) +
                          static_cast<size_t>(x)) *
                         3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    void Frame() { scene.RunFrame(1.0f / 60.0f); }

    Scene scene;
    std::unique_ptr<RenderSystem> rs;
};

TEST_F(RenderTest, LitBoxInFrontOfSkyGradient) {
    Camera& cam = AddCamera({0, 2, -6}, {0, 0, 0});
    cam.fieldOfView = 40;
    AddSun();
    AddShape(PrimitiveType::Box, {0, 0, 0}, {0.95f, 0.2f, 0.15f, 1}, {2, 2, 2});
    Frame();

    const Rgb centre = Pixel(kW / 2, kH / 2);
    // Light changes the exact colour, so the test asks for a bright red that clearly outweighs
    // green and blue.
    EXPECT_GT(centre.r, 120);
    EXPECT_LT(centre.g, centre.r / 2);
    EXPECT_LT(centre.b, centre.r / 2);
    // Sky at the top: bright and blue, never black; lighter toward the horizon.
    const Rgb top = Pixel(kW / 2, 2);
    EXPECT_GT(top.b, top.r);
    EXPECT_GT(top.b, 150);
    // Close to the left edge, beside the box, and 60 rows above the middle: sky again, but nearer
    // the horizon.
    const Rgb lower = Pixel(4, kH / 2 - 60);
    EXPECT_GT(lower.r + lower.g, top.r + top.g);

    std::string error;
    const std::string path = testing::TempDir() + "render_box.png";
    ASSERT_TRUE(rs->SaveScreenshot(path, error)) << error;
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    // The file's top row is the sky: PNG rows run from the top.
    EXPECT_EQ(data[(2 * w + kW / 2) * 3 + 2], top.b);
    stbi_image_free(data);
    std::filesystem::remove(path);
}

// A mirrored model (a negative scale) turns its faces inside out unless the renderer turns them
// back: it must look like its unmirrored twin, its faces toward the camera drawn and lit alike.
TEST_F(RenderTest, MirroredBoxLooksLikeItsTwin) {
    Camera& cam = AddCamera({0, 3, -6}, {0, 0, 0});
    cam.fieldOfView = 40;
    AddSun();
    const Color colour{0.3f, 0.6f, 0.9f, 1};
    AddShape(PrimitiveType::Box, {-0.8f, 0, 0}, colour, {1, 1, 1});
    // A box is its own mirror image, so the negative scale changes nothing but the winding of its
    // faces.
    AddShape(PrimitiveType::Box, {0.8f, 0, 0}, colour, {-1, 1, 1});
    Frame();
    if (const char* keep = std::getenv("VM_KEEP_PICTURES")) {
        std::string error;
        // Saving is only an aid here: a failure to write the picture doesn't fail the test.
        rs->SaveScreenshot(std::string(keep) + "/mirrored.png", error);
    }
    // The boxes stand symmetric about the camera's view, so the same point of each lies
    // symmetric about the centre column: the top face, then the front face.
    const Rgb sky = Pixel(kW / 2, 2);
    for (const int y : {kH / 2 - 30, kH / 2 + 10}) {
        const Rgb left = Pixel(kW / 2 - 79, y), right = Pixel(kW / 2 + 79, y);
        // Both points must first differ from the sky; otherwise two missing faces would pass as
        // equal.
        EXPECT_GT(std::abs(left.b - sky.b) + std::abs(left.r - sky.r), 30) << "y " << y;
        EXPECT_GT(std::abs(right.b - sky.b) + std::abs(right.r - sky.r), 30) << "y " << y;
        // Matching faces point the same way and get the same light, so only a small difference is
        // allowed.
        EXPECT_NEAR(left.r, right.r, 12) << "y " << y;
        EXPECT_NEAR(left.g, right.g, 12) << "y " << y;
        EXPECT_NEAR(left.b, right.b, 12) << "y " << y;
    }
}

TEST_F(RenderTest, CullingMaskHidesLayerAndFadedMaterialShowsBackground) {
    Scene::DefineLayer(8, "Hidden");
    Camera& cam = AddCamera({0, 0, -6}, {0, 0, 0});
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = {0.2f, 0.8f, 0.3f, 1};
    // The camera draws the Default layer alone, so moving the red box to layer 8 hides it from
    // this camera.
    cam.cullingMask = LayerMask::Of({"Default"});
    AddSun();
    MeshRenderer& hidden = AddShape(PrimitiveType::Box, {-1, 0, 0}, {1, 0, 0, 1});
    hidden.gameObject().setLayer(8);
    MeshRenderer& faded = AddShape(PrimitiveType::Box, {1, 0, 0}, {0, 0, 1, 1});
    Frame();
    // Only x is taken from the projection. Both boxes lie at the height the camera looks at, so
    // their row is the middle one.
    const Vector3 l = cam.WorldToScreenPoint({-1, 0, 0});
    const Vector3 r = cam.WorldToScreenPoint({1, 0, 0});
    EXPECT_GT(r.x, l.x);  // +x is to the right of a camera looking along +z
    const Rgb right = Pixel(static_cast<int>(r.x), kH / 2);
    EXPECT_GT(right.b, right.g);  // the blue box is there

    // Zero alpha must leave the green background showing, with no trace of the blue box.
    faded.material()->setColor({0, 0, 1, 0});
    Frame();
    const Rgb left = Pixel(static_cast<int>(l.x), kH / 2);
    const Rgb afterFade = Pixel(static_cast<int>(r.x), kH / 2);
    EXPECT_GT(left.g, 150);  // background: the red box is culled
    EXPECT_LT(left.r, 100);
    EXPECT_GT(afterFade.g, 150);  // fully faded: background again
}

TEST_F(RenderTest, RenderOnceIntoTextureThenReadPixels) {
    Camera& cam = AddCamera({0, 0, -5}, {0, 0, 0});
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = {1, 1, 0, 1};
    AddSun();
    AddShape(PrimitiveType::Sphere, {0, 0, 0}, {0.1f, 0.3f, 1, 1}, {2, 2, 2});
    cam.gameObject().SetActive(false);  // only the explicit render draws it

    auto target = std::make_shared<RenderTexture>(64, 32, 24);
    cam.gameObject().SetActive(true);
    cam.targetTexture = target;
    cam.Render();
    cam.targetTexture = nullptr;
    // ReadPixels takes its pixels from the active render texture. This is a plain global pointer,
    // so it is set back to null before the target goes away.
    RenderTexture::active = target.get();
    Texture2D picture(64, 32);
    picture.ReadPixels(0, 0, 64, 32, 0, 0);
    picture.Apply();
    RenderTexture::active = nullptr;

    // Texture coordinates start at the bottom left; the sphere doesn't reach this corner, so it
    // shows the yellow background.
    const Color corner = picture.GetPixel(0, 0);
    EXPECT_NEAR(corner.r, 1, 0.02);
    EXPECT_NEAR(corner.b, 0, 0.02);
    const Color middle = picture.GetPixel(32, 16);
    EXPECT_GT(middle.b, middle.r);

    // PNG round trip of the picture.
    const std::vector<uint8_t> png = picture.EncodeToPNG();
    ASSERT_FALSE(png.empty());
    int w = 0, h = 0, n = 0;
    unsigned char* data =
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 3);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    // The file itself holds three channels, without alpha.
    EXPECT_EQ(n, 3);
    // Bottom-left pixel of the texture is the last row of the file.
    const size_t last = static_cast<size_t>((h - 1) * w) * 3;
    EXPECT_EQ(data[last], static_cast<unsigned char>(std::lround(corner.r * 255)));
    // Texture row 16 is file row 32 - 1 - 16 = 15, so the pixel starts at byte (15 * 64 + 32) * 3
    // = 2976.
    const size_t mid = static_cast<size_t>((h - 1 - 16) * w + 32) * 3;
    EXPECT_EQ(data[mid + 2], static_cast<unsigned char>(std::lround(middle.b * 255)));
    stbi_image_free(data);
}

TEST_F(RenderTest, ACameraWithAViewportDrawsAndClearsOnlyItsPartOfTheTarget) {
    auto target = std::make_shared<RenderTexture>(64, 32, 24);
    Camera& whole = AddCamera({0, 0, -5}, {0, 0, 0});
    Camera& part = AddCamera({0, 0, -5}, {0, 0, 0});
    for (Camera* cam : {&whole, &part}) {
        // Both cameras are disabled and draw only through the explicit Render calls below.
        cam->setEnabled(false);
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->targetTexture = target;
    }
    whole.backgroundColor = {1, 0, 0, 1};
    part.backgroundColor = {0, 1, 0, 1};
    // The rectangle is in fractions of the target: the upper right quarter, x 32..63 and y 16..31
    // of 64 by 32.
    part.rect = {0.5f, 0.5f, 0.5f, 0.5f};
    // The order matters: the full camera clears the whole target, so drawing it second would wipe
    // out the green part.
    whole.Render();
    part.Render();

    RenderTexture::active = target.get();
    Texture2D picture(64, 32);
    picture.ReadPixels(0, 0, 64, 32, 0, 0);
    RenderTexture::active = nullptr;
    EXPECT_NEAR(picture.GetPixel(48, 24).g, 1, 0.02);
    EXPECT_NEAR(picture.GetPixel(48, 24).r, 0, 0.02);
    // One point in each of the other quarters, and (31, 15), which touches the green quarter's
    // corner from outside. They turn green if the second clear isn't held to its rectangle.
    for (auto [x, y] : {std::pair{8, 8}, std::pair{48, 8}, std::pair{8, 24}, std::pair{31, 15}}) {
        EXPECT_NEAR(picture.GetPixel(x, y).r, 1, 0.02) << x << "," << y;
    }
}

TEST_F(RenderTest, CyrillicLabelDrawsGlyphPixels) {
    Camera& cam = AddCamera({0, 0, -5}, {0, 0, 0});
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = {0, 0, 0, 1};
    GameObject& canvasGo = scene.CreateObject("Canvas");
    canvasGo.AddComponent<Canvas>();
    canvasGo.AddComponent<RectTransform>();
    GameObject& label = scene.CreateObject("Label", &canvasGo.transform());
    auto* rt = label.AddComponent<RectTransform>();
    // At a quarter scale the label covers 250 by 75 pixels, 18750 in all.
    rt->sizeDelta = {1000, 300};
    auto* text = label.AddComponent<Text>();
    text->text = "Привет";
    text->fontSize = 120;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = {1, 1, 1, 1};
    Frame();

    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(rs->ReadScreen(rgb, w, h));
    int lit = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        // Counts nearly white pixels only, which leaves out most of the soft edges of the letters.
        lit += rgb[i] > 200 ? 1 : 0;
    }
    EXPECT_GT(lit, 200);
    // Only inside the label's rectangle.
    EXPECT_LT(lit, kW * kH / 8);
}

TEST_F(RenderTest, ShadowsDarkenTheGroundUnlessQualityTurnsThemOff) {
    Camera& cam = AddCamera({0, 8, -8}, {0, 0, 0});
    cam.fieldOfView = 30;
    GameObject& sun = scene.CreateObject("Sun");
    sun.transform().setEulerAngles({90, 0, 0});  // straight down
    sun.AddComponent<Light>();
    AddShape(PrimitiveType::Plane, {0, 0, 0}, {0.9f, 0.9f, 0.9f, 1});
    AddShape(PrimitiveType::Box, {0, 2, 0}, {0.9f, 0.9f, 0.9f, 1});
    // The box's shadow falls right below it; a point of the ground in front of the box, seen
    // past its near edge, is in the shadow.
    const Vector3 shaded(0, 0, -0.3f);
    Frame();
    const Vector3 sp = cam.WorldToScreenPoint(shaded);
    // Same height and depth as the shaded point but well to the side, so the shadow is the main
    // difference between the two.
    const Vector3 open = cam.WorldToScreenPoint({2.5f, 0, -0.3f});
    // WorldToScreenPoint counts y from the bottom and Pixel from the top, hence the flip: 100
    // becomes 379.
    const int sx = static_cast<int>(sp.x), sy = kH - 1 - static_cast<int>(sp.y);
    const int ox = static_cast<int>(open.x), oy = kH - 1 - static_cast<int>(open.y);
    const Rgb inShadow = Pixel(sx, sy);
    const Rgb inLight = Pixel(ox, oy);
    EXPECT_LT(inShadow.r + 40, inLight.r);
    EXPECT_GT(inShadow.r, 40);  // soft, never black

    // Level 0 draws no shadows, so the same two pixels must now come out nearly equal.
    QualitySettings::SetQualityLevel(0);
    Frame();
    const Rgb noShadow = Pixel(sx, sy);
    EXPECT_NEAR(noShadow.r, Pixel(ox, oy).r, 12);
    QualitySettings::SetQualityLevel(2);
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

TEST_F(RenderTest, ToyStreetWithTrailLabelAndPanel) {
    Camera& cam = AddCamera({-14, 22, 0}, {0, 0, 0});
    // Replaces the rotation that LookAt gave with a fixed one: 55 degrees down, facing along +x.
    cam.transform().setEulerAngles({55, 90, 0});
    cam.fieldOfView = 24;
    AddSun();
    MeshRenderer& road =
        AddShape(PrimitiveType::Box, {0, -0.05f, 0}, {0.36f, 0.34f, 0.36f, 1}, {4, 0.1f, 30});
    road.castShadows = false;
    AddShape(PrimitiveType::Box, {3, 0, 0}, {0.45f, 0.72f, 0.35f, 1}, {2, 0.1f, 30});
    AddShape(PrimitiveType::Box, {0, 0.5f, 2}, {0.98f, 0.8f, 0.15f, 1}, {1.2f, 0.8f, 2});
    AddShape(PrimitiveType::Cylinder, {2.5f, 0.6f, -2}, {0.65f, 0.5f, 0.85f, 1},
             {0.5f, 0.6f, 0.5f});
    AddShape(PrimitiveType::Sphere, {2.5f, 1.5f, -2}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f});
    MeshRenderer& ghost =
        AddShape(PrimitiveType::Box, {-1, 0.5f, -3}, {0.9f, 0.2f, 0.2f, 1}, {1, 1, 1});
    // With an alpha of 0.4 the box is blended over what lies behind it.
    ghost.material()->setColor({0.9f, 0.2f, 0.2f, 0.4f});

    GameObject& skid = scene.CreateObject("Skid");
    auto* trail = skid.AddComponent<TrailRenderer>();
    trail->startWidth = trail->endWidth = 0.3f;
    trail->time = 5;
    // Moves the object from z 4 to z 0.7 in steps of 0.3 and runs a frame after each, so the trail
    // sees twelve positions instead of just the last.
    for (int i = 0; i < 12; ++i) {
        skid.transform().setPosition({-1.2f, 0.01f, 4 - static_cast<float>(i) * 0.3f});
        Frame();
    }

    GameObject& label = scene.CreateObject("Label");
    label.transform().setPosition({1, 1.8f, 2});
    // The same rotation as the camera's, so the text is seen face on.
    label.transform().setEulerAngles({55, 90, 0});
    auto* tm = label.AddComponent<TextMesh>();
    tm->text = "+25";
    tm->color = {1, 0.85f, 0.2f, 1};

    GameObject& canvasGo = scene.CreateObject("Canvas");
    canvasGo.AddComponent<Canvas>();
    canvasGo.AddComponent<RectTransform>();
    GameObject& panel = scene.CreateObject("Panel", &canvasGo.transform());
    auto* prt = panel.AddComponent<RectTransform>();
    // Anchored and pivoted at the bottom centre: 700 of 1080 units leave 190 on each side, and the
    // panel reaches from 120 to 340 in height. A quarter of these gives the pixel ranges checked
    // below.
    prt->anchorMin = prt->anchorMax = {0.5f, 0};
    prt->pivot = {0.5f, 0};
    prt->anchoredPosition = {0, 120};
    prt->sizeDelta = {700, 220};
    auto* img = panel.AddComponent<Image>();
    img->color = {0.3f, 0.75f, 0.95f, 1};
    img->cornerRadius = 60;
    GameObject& caption = scene.CreateObject("Caption", &panel.transform());
    auto* crt = caption.AddComponent<RectTransform>();
    // Anchors at opposite corners with a zero sizeDelta make the caption fill the panel.
    crt->anchorMin = {0, 0};
    crt->anchorMax = {1, 1};
    crt->sizeDelta = {0, 0};
    auto* text = caption.AddComponent<Text>();
    text->text = "Играть / Play";
    text->fontSize = 80;
    text->fontStyle = FontStyle::Bold;
    text->alignment = TextAnchor::MiddleCenter;
    text->outlineWidth = 4;
    Frame();

    // The panel spans x 47.5..222.5 and y 30..85 from the bottom (a quarter of the reference).
    // Its colour at a spot without text; its rounded corner shows the scene.
    const Rgb panelPixel = Pixel(52, kH - 1 - 57);
    // The panel isn't lit, so its colour arrives unchanged: 0.3 * 255 is about 77 and 0.95 * 255
    // about 242.
    EXPECT_NEAR(panelPixel.r, 77, 6);
    EXPECT_NEAR(panelPixel.b, 242, 6);
    // The radius of 60 units is 15 pixels, so the arc's centre is at (62.5, 45). This point lies
    // about 19 pixels from it, outside the rounded corner though inside the rectangle.
    const Rgb cornerPixel = Pixel(49, kH - 1 - 31);
    EXPECT_GT(std::abs(cornerPixel.b - panelPixel.b) + std::abs(cornerPixel.r - panelPixel.r), 20);
    // VM_KEEP_PICTURES=DIR keeps the picture for a look.
    if (const char* keep = std::getenv("VM_KEEP_PICTURES")) {
        std::string error;
        ASSERT_TRUE(rs->SaveScreenshot(std::string(keep) + "/render_toy_street.png", error))
            << error;
    }
}

TEST_F(RenderTest, EachMaterialSlotDrawsItsPartAndSlotsCanBeReplaced) {
    Camera& cam = AddCamera({0, 0, -6}, {0, 0, 0});
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = {0, 0, 0, 1};
    AddSun();
    // A body in slot 0 on the left and a cabin in slot 1 on the right.
    Mesh::Part body{Mesh::Primitive(PrimitiveType::Box),
                    glm::translate(Matrix4(1), Vector3(-1, 0, 0)), 0};
    // The last member is the material slot: this part draws with the second material, the body
    // with the first.
    Mesh::Part cabin{Mesh::Primitive(PrimitiveType::Box),
                     glm::translate(Matrix4(1), Vector3(1, 0, 0)), 1};
    MeshRenderer& car = AddShape(PrimitiveType::Box, {0, 0, 0}, {1, 0, 0, 1});
    // Replaces the mesh AddShape gave with the joined one, whose parts keep their slots.
    car.GetComponent<MeshFilter>()->mesh = Mesh::Combine({body, cabin});
    car.sharedMaterials = {std::make_shared<Material>(Color{0.95f, 0.1f, 0.1f, 1}),
                           std::make_shared<Material>(Color{0.1f, 0.2f, 0.95f, 1})};
    const int lx = static_cast<int>(cam.WorldToScreenPoint({-1, 0, 0}).x);
    const int rx = static_cast<int>(cam.WorldToScreenPoint({1, 0, 0}).x);
    // Compares channels by ratio, because shading dims a colour but leaves its main channel in the
    // lead. The floor of 80 rules out the black background.
    auto red = [](Rgb p) { return p.r > 2 * p.b && p.r > 80; };
    auto blue = [](Rgb p) { return p.b > 2 * p.r && p.b > 80; };
    Frame();
    EXPECT_TRUE(red(Pixel(lx, kH / 2)));
    EXPECT_TRUE(blue(Pixel(rx, kH / 2)));

    // One slot for two parts: the last slot draws the rest.
    car.setMaterials({std::make_shared<Material>(Color{0.95f, 0.1f, 0.1f, 1}, "Locked")});
    Frame();
    EXPECT_TRUE(red(Pixel(rx, kH / 2)));

    // Replacing every slot, then fading only this renderer's copy of one of them.
    car.setMaterials({std::make_shared<Material>(Color{0.1f, 0.2f, 0.95f, 1}),
                      std::make_shared<Material>(Color{0.95f, 0.1f, 0.1f, 1})});
    car.materials()[1]->setColor({1, 0, 0, 0});
    Frame();
    EXPECT_TRUE(blue(Pixel(lx, kH / 2)));
    const Rgb faded = Pixel(rx, kH / 2);
    // The background is black, so a box faded to zero alpha leaves almost nothing in the sum.
    EXPECT_LT(faded.r + faded.g + faded.b, 30);
}

TEST_F(RenderTest, ShadowsFallFarFromTheWorldOrigin) {
    // The level runs hundreds of units along +x; casters there must still reach the map.
    const Vector3 at(400, 0, 30);
    Camera& cam = AddCamera(at + Vector3(0, 8, -8), at);
    cam.fieldOfView = 30;
    GameObject& sun = scene.CreateObject("Sun");
    sun.transform().setEulerAngles({90, 0, 0});
    sun.AddComponent<Light>();
    AddShape(PrimitiveType::Plane, at, {0.9f, 0.9f, 0.9f, 1});
    AddShape(PrimitiveType::Box, at + Vector3(0, 2, 0), {0.9f, 0.9f, 0.9f, 1});
    Frame();
    const Vector3 sp = cam.WorldToScreenPoint(at + Vector3(0, 0, -0.3f));
    const Vector3 op = cam.WorldToScreenPoint(at + Vector3(2.5f, 0, -0.3f));
    const Rgb inShadow = Pixel(static_cast<int>(sp.x), kH - 1 - static_cast<int>(sp.y));
    const Rgb inLight = Pixel(static_cast<int>(op.x), kH - 1 - static_cast<int>(op.y));
    EXPECT_LT(inShadow.r + 40, inLight.r);
    // Shows that the box was counted as a caster, so the dark pixel isn't put down to shading
    // alone.
    EXPECT_GT(rs->lastStats().shadowCasters, 0);
}

TEST_F(RenderTest, CasterOutsideTheViewStillShadowsWhatTheViewSees) {
    // A low sun from -x: a box high up to the left, out of the picture, throws its shadow onto
    // the ground in the middle of it.
    Camera& cam = AddCamera({0, 8, -8}, {0, 0, 0});
    cam.fieldOfView = 30;
    GameObject& sun = scene.CreateObject("Sun");
    // The light goes down and towards +x at the same rate. The box at (-6, 6, 0) thus drops its
    // shadow 6 units further along, at the origin.
    sun.transform().setEulerAngles({45, 90, 0});
    sun.AddComponent<Light>();
    AddShape(PrimitiveType::Plane, {0, 0, 0}, {0.9f, 0.9f, 0.9f, 1});
    AddShape(PrimitiveType::Box, {-6, 6, 0}, {0.9f, 0.9f, 0.9f, 1});
    // And copies of one mesh in different colours, drawn together, each in its own colour.
    AddShape(PrimitiveType::Box, {-1.5f, 0.5f, 2}, {0.95f, 0.1f, 0.1f, 1}, {0.6f, 0.6f, 0.6f});
    AddShape(PrimitiveType::Box, {1.5f, 0.5f, 2}, {0.1f, 0.1f, 0.95f, 1}, {0.6f, 0.6f, 0.6f});
    Frame();
    const Vector3 box = cam.WorldToScreenPoint({-6, 6, 0});
    // The test proves nothing if the caster is visible, so this stops it should the camera or the
    // box be moved.
    ASSERT_TRUE(box.x < 0 || box.x >= kW) << "the caster must lie outside the picture";
    // Reads the pixel where a world point appears. It needs a frame drawn with the current camera,
    // and a point inside the picture.
    auto at = [&](Vector3 world) {
        const Vector3 p = cam.WorldToScreenPoint(world);
        return Pixel(static_cast<int>(p.x), kH - 1 - static_cast<int>(p.y));
    };
    const Rgb inShadow = at({0, 0, 0});
    // Moved only along z, away from the shadow's path, so it stays on lit ground.
    const Rgb inLight = at({0, 0, -1.2f});
    EXPECT_LT(inShadow.r + 40, inLight.r);
    EXPECT_GT(rs->lastStats().shadowCasters, 0);
    const Rgb red = at({-1.5f, 0.8f, 2}), blue = at({1.5f, 0.8f, 2});
    // If copies drawn together shared one colour, one of these two checks would fail.
    EXPECT_GT(red.r, red.b + 60);
    EXPECT_GT(blue.b, blue.r + 60);
}

}  // namespace
}  // namespace vm
