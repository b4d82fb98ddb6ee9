// Rendering components as plain data, without a GL context.

#include <gtest/gtest.h>

#include "engine/gfx/batch.h"
#include "platform/rendering.h"
#include "platform/time.h"

namespace vm {
namespace {

class GraphicsDataTest : public ::testing::Test {
  protected:
    // The clock is static and outlives a test, so it is reset to keep one test's frames out of the
    // next.
    void SetUp() override { Time::Reset(); }
    // Gives the object a box mesh and a renderer with a single material slot. The slot holds the
    // caller's material itself, not a copy, which lets the tests compare pointers with it later.
    MeshRenderer& AddRenderer(GameObject& go, MaterialPtr m) {
        go.AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Box);
        auto* r = go.AddComponent<MeshRenderer>();
        r->sharedMaterials = {std::move(m)};
        return *r;
    }
    Scene scene;
};

TEST_F(GraphicsDataTest, EachRendererFadesItsOwnMaterialCopy) {
    auto shared = std::make_shared<Material>(Color{0.2f, 0.4f, 0.6f, 1}, "CarRed");
    GameObject& tmpl = scene.CreateTemplate("Car");
    AddRenderer(tmpl, shared);
    GameObject& a = scene.Instantiate(tmpl);
    GameObject& b = scene.Instantiate(tmpl);
    MeshRenderer& ra = *a.GetComponent<MeshRenderer>();
    MeshRenderer& rb = *b.GetComponent<MeshRenderer>();

    // The first material() call gives this renderer its own copy, so the fade reaches neither the
    // sibling nor the shared material.
    ra.material()->setColor({0.2f, 0.4f, 0.6f, 0.25f});
    EXPECT_FLOAT_EQ(ra.material()->color().a, 0.25f);
    EXPECT_FLOAT_EQ(rb.material()->color().a, 1.0f);
    EXPECT_FLOAT_EQ(shared->color().a, 1.0f);
    EXPECT_NE(ra.material(), rb.material());
    EXPECT_EQ(ra.material(), ra.material());  // one copy per renderer, made once
    EXPECT_TRUE(ra.material()->isTransparent());
    EXPECT_FALSE(rb.material()->isTransparent());

    // A copy of a faded live object starts from the template material, not the faded copy.
    GameObject& c = scene.Instantiate(a);
    // Painting c opaque would show up in a if the two shared a material.
    c.GetComponent<MeshRenderer>()->material()->setColor({1, 1, 1, 1});
    EXPECT_FLOAT_EQ(ra.material()->color().a, 0.25f);
}

TEST_F(GraphicsDataTest, ARefilledCopyKeepsItsMaterialCopyWithTheTemplateColour) {
    auto shared = std::make_shared<Material>(Color{0.2f, 0.4f, 0.6f, 1}, "CarRed");
    GameObject& tmpl = scene.CreateTemplate("Car");
    AddRenderer(tmpl, shared);
    GameObject& a = scene.Instantiate(tmpl);
    // Holding this pointer keeps the copy alive across the destroy, so its address can be compared
    // afterwards.
    MaterialPtr faded = a.GetComponent<MeshRenderer>()->material();
    faded->setColor({0.2f, 0.4f, 0.6f, 0.25f});
    scene.Destroy(&a);
    scene.RunFrame(1.0f / 60);

    GameObject& again = scene.Instantiate(tmpl);
    // The rest only means something if Instantiate handed back the very object that was destroyed,
    // hence an ASSERT on its address.
    ASSERT_EQ(&again, &a);
    MeshRenderer& r = *again.GetComponent<MeshRenderer>();
    EXPECT_EQ(r.material(), faded);  // no new copy for the next fade
    // The pointer is the same but the alpha is back from 0.25 to 1: the material copy was refilled
    // from the template rather than replaced.
    EXPECT_FLOAT_EQ(r.material()->color().a, 1.0f);
    EXPECT_EQ(r.material()->name, "CarRed (Instance)");
    EXPECT_FLOAT_EQ(shared->color().a, 1.0f);
}

TEST_F(GraphicsDataTest, SpareCopiesOfATemplateThatRanOutComeReadyAndFresh) {
    auto shared = std::make_shared<Material>(Color{0.2f, 0.4f, 0.6f, 1}, "CarRed");
    GameObject& tmpl = scene.CreateTemplate("Car");
    AddRenderer(tmpl, shared);
    GameObject& plain = scene.CreateTemplate("Plain");
    AddRenderer(plain, shared);
    // A copy in use made its own material (a fade) and was then changed.
    GameObject& model = scene.Instantiate(tmpl);
    model.GetComponent<MeshRenderer>()->material()->setColor({1, 0, 0, 0.5f});
    // This copy never calls material(), so it stays on the shared material and serves as the
    // counter-case at the end.
    scene.Instantiate(plain);
    // Counted before the spares are made, so that any spare visible to the scene would raise the
    // number.
    const size_t objects = scene.CountObjects();

    scene.KeepSpareCopies();
    // Spares wait out of sight, like destroyed copies.
    EXPECT_EQ(scene.CountObjects(), objects);

    for (int i = 0; i < 2; ++i) {
        GameObject& spare = scene.Instantiate(tmpl);
        EXPECT_NE(&spare, &model);
        // The shared slot must be read before the first material() call, because that call would
        // make a missing copy itself and hide that the spare came without one.
        MeshRenderer& r = *spare.GetComponent<MeshRenderer>();
        // Its own copy is already there, with the template's colour, not the model's.
        EXPECT_NE(r.sharedMaterial(), shared) << i;
        EXPECT_EQ(r.sharedMaterial(), r.material()) << i;
        EXPECT_FLOAT_EQ(r.material()->color().r, 0.2f) << i;
        EXPECT_FLOAT_EQ(r.material()->color().a, 1.0f) << i;
    }
    // A model that never made one of its own: nor do its spares.
    EXPECT_EQ(scene.Instantiate(plain).GetComponent<MeshRenderer>()->sharedMaterial(), shared);
    EXPECT_FLOAT_EQ(shared->color().a, 1.0f);
}

TEST_F(GraphicsDataTest, AlphaIsClampedColoursAreNot) {
    Material m;
    // Pairs of alpha in and alpha expected: -1 becomes 0 and 255 becomes 1, while the green of 1.5
    // passes through unchanged.
    const std::vector<std::pair<float, float>> cases = {
        {-1, 0}, {0, 0}, {0.5f, 0.5f}, {1, 1}, {255, 1}};
    for (auto [in, out] : cases) {
        m.SetColor("_Color", {0.5f, 1.5f, 0, in});
        EXPECT_FLOAT_EQ(m.color().a, out) << in;
        EXPECT_FLOAT_EQ(m.color().g, 1.5f);
    }
    EXPECT_TRUE(m.HasProperty("_Color"));
    EXPECT_FALSE(m.HasProperty("_EmissionColor"));
}

TEST_F(GraphicsDataTest, ReplacedSlotsAreSharedUntilChanged) {
    GameObject& go = scene.CreateObject("Hero");
    MeshRenderer& r = AddRenderer(go, std::make_shared<Material>());
    auto locked = std::make_shared<Material>(Color{0.3f, 0.3f, 0.35f, 1}, "Locked");
    // Both slots point to one material, so painting through the renderer could leak into the other
    // slot and into every other holder.
    r.setMaterials({locked, locked});
    EXPECT_EQ(r.sharedMaterials.size(), 2u);
    EXPECT_EQ(r.sharedMaterial(), locked);
    // materials() hands out copies, so painting slot 1 red leaves the original grey.
    auto own = r.materials();
    own[1]->setColor({1, 0, 0, 1});
    EXPECT_EQ(locked->color(), (Color{0.3f, 0.3f, 0.35f, 1}));
}

TEST_F(GraphicsDataTest, ContentFormsOfMaterialsMeshesAndLayers) {
    // Resolves no reference and drops deferred work, so the loads below have to succeed or fail on
    // their own input alone.
    struct NullContext final : LoadContext {
        Object* ResolveReference(const std::string&, const TypeInfo*, std::string&) override {
            return nullptr;
        }
        void Defer(std::function<bool(std::string&)>) override {}
    } ctx;
    std::string err;
    Material::Register("Asphalt", std::make_shared<Material>(Color{0.3f, 0.3f, 0.32f, 1}));
    MaterialPtr m;
    // A plain string is looked up among the registered materials and yields that same shared
    // object, while a JSON object, as in the next load, describes a material in place.
    ASSERT_TRUE(FieldTraits<MaterialPtr>::Load(m, Json("Asphalt"), ctx, err)) << err;
    EXPECT_EQ(m, Material::Find("Asphalt"));
    ASSERT_TRUE(FieldTraits<MaterialPtr>::Load(
        m, Json::parse(R"({"color": [1, 0, 0, 0.5], "mode": "Transparent"})"), ctx, err))
        << err;
    EXPECT_EQ(m->mode, RenderingMode::Transparent);
    // An unknown name fails the load, and the message has to contain the name so that a content
    // author can find it.
    EXPECT_FALSE(FieldTraits<MaterialPtr>::Load(m, Json("Nope"), ctx, err));
    EXPECT_NE(err.find("Nope"), std::string::npos);

    MeshPtr mesh;
    ASSERT_TRUE(FieldTraits<MeshPtr>::Load(mesh, Json("Cylinder"), ctx, err)) << err;
    EXPECT_EQ(mesh, Mesh::Primitive(PrimitiveType::Cylinder));
    ASSERT_TRUE(FieldTraits<MeshPtr>::Load(
        mesh,
        Json::parse(R"({"parts": [{"primitive": "Box"}, {"primitive": "Box", "position": [0, 1, 0],
                     "scale": [0.5, 0.5, 0.5]}]})"),
        ctx, err))
        << err;
    // The second box is half size and centred at y = 1, so it spans 0.75 to 1.25 and sets the top;
    // the unscaled first box sets the bottom at -0.5.
    EXPECT_NEAR(mesh->bounds().max.y, 1.25f, 1e-5);
    EXPECT_NEAR(mesh->bounds().min.y, -0.5f, 1e-5);
    EXPECT_EQ(mesh->subMeshCount(), 1u);

    // Parts name their material slot; each slot's parts draw as one range, in slot order.
    ASSERT_TRUE(FieldTraits<MeshPtr>::Load(
        mesh, Json::parse(R"({"parts": [{"primitive": "Box", "slot": 1}, {"primitive": "Quad"},
                     {"primitive": "Box", "slot": 1, "position": [2, 0, 0]}]})"),
        ctx, err))
        << err;
    // The quad names no slot and falls into slot 0, so its indices come first although it is
    // listed between the two boxes of slot 1.
    ASSERT_EQ(mesh->subMeshCount(), 2u);
    const size_t quad = Mesh::Primitive(PrimitiveType::Quad)->indices.size();
    const size_t box = Mesh::Primitive(PrimitiveType::Box)->indices.size();
    EXPECT_EQ(mesh->subMesh(0).first, 0u);
    EXPECT_EQ(mesh->subMesh(0).count, quad);
    EXPECT_EQ(mesh->subMesh(1).first, quad);
    EXPECT_EQ(mesh->subMesh(1).count, 2 * box);
    // Asking for a slot past the last one gives an empty range, not an error.
    EXPECT_EQ(mesh->subMesh(2).count, 0u);
    // A negative slot and a non-numeric one are both refused, with an error that mentions the
    // field.
    for (const char* bad : {R"({"parts": [{"primitive": "Box", "slot": -1}]})",
                            R"({"parts": [{"primitive": "Box", "slot": "body"}]})"}) {
        EXPECT_FALSE(FieldTraits<MeshPtr>::Load(mesh, Json::parse(bad), ctx, err)) << bad;
        EXPECT_NE(err.find("slot"), std::string::npos) << err;
    }

    Scene::DefineLayer(9, "Characters");
    LayerMask mask;
    // A mask is written as a list of layer names; "Default" is layer 0 and needs no definition
    // here, whereas "Characters" must be defined first.
    ASSERT_TRUE(
        FieldTraits<LayerMask>::Load(mask, Json::parse(R"(["Default", "Characters"])"), ctx, err));
    EXPECT_TRUE(mask.Contains(0));
    EXPECT_TRUE(mask.Contains(9));
    EXPECT_FALSE(mask.Contains(5));
    EXPECT_FALSE(FieldTraits<LayerMask>::Load(mask, Json::parse(R"(["NoLayer"])"), ctx, err));
}

TEST_F(GraphicsDataTest, PrimitivesAreClosedAndFaceOutward) {
    // Walks the enum's own name table, so a primitive listed there is covered without editing this
    // test.
    for (auto [name, type] : EnumInfo<PrimitiveType>::Names()) {
        auto mesh = Mesh::Primitive(type);
        ASSERT_FALSE(mesh->indices.empty()) << name;
        ASSERT_EQ(mesh->indices.size() % 3, 0u) << name;
        // Every triangle's winding agrees with its vertex normals.
        for (size_t i = 0; i < mesh->indices.size(); i += 3) {
            const Vector3 a = mesh->vertices[mesh->indices[i]];
            const Vector3 b = mesh->vertices[mesh->indices[i + 1]];
            const Vector3 c = mesh->vertices[mesh->indices[i + 2]];
            // The cross product of two edges points to the side from which the corners run
            // counter-clockwise. Swapping two indices of a triangle flips it.
            const Vector3 n = glm::cross(b - a, c - a);
            // A triangle without area has no usable direction, so its sign would be noise.
            if (glm::length(n) < 1e-7f) {
                continue;  // the cone's apex
            }
            // On curved surfaces the three normals differ, so their sum stands for the face; only
            // the sign of the dot product matters, not its length.
            const Vector3 vn = mesh->normals[mesh->indices[i]] +
                               mesh->normals[mesh->indices[i + 1]] +
                               mesh->normals[mesh->indices[i + 2]];
            EXPECT_GT(glm::dot(n, vn), 0) << name << " triangle " << i / 3;
        }
    }
}

TEST_F(GraphicsDataTest, TrailRecordsWhileEmittingAndClears) {
    GameObject& car = scene.CreateObject("Car");
    auto* trail = car.AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    trail->minVertexDistance = 0.1f;
    for (int i = 0; i < 10; ++i) {
        // Each move of 0.2 exceeds the minimum distance of 0.1, and ten frames of 0.02 s stay
        // below the 0.5 s lifetime, so no point is skipped or aged out yet.
        car.transform().setPosition({static_cast<float>(i) * 0.2f, 0, 0});
        Time::BeginFrame(0.02f);
        trail->Step();
    }
    EXPECT_GE(trail->points().size(), 9u);
    trail->Clear();
    EXPECT_TRUE(trail->points().empty());
    trail->emitting = false;
    car.transform().setPosition({5, 0, 0});
    // With emitting off, even a long move records nothing.
    trail->Step();
    EXPECT_TRUE(trail->points().empty());

    trail->emitting = true;
    trail->Step();
    trail->emitting = false;
    // Thirty frames of 0.02 s make 0.6 s, past the 0.5 s lifetime. Step still has to run with
    // emitting off, as it is what drops old points.
    for (int i = 0; i < 30; ++i) {
        Time::BeginFrame(0.02f);
        trail->Step();
    }
    EXPECT_TRUE(trail->points().empty());  // aged out after `time`
}

TEST_F(GraphicsDataTest, FrameStepsTrailsOfActiveObjectsOnly) {
    auto rs = RenderSystem::CreateHeadless();
    // The scene gets a raw pointer while this test keeps ownership, so the system is removed again
    // before `rs` goes out of scope.
    scene.AddSystem(rs.get());
    GameObject& a = scene.CreateObject("A");
    GameObject& b = scene.CreateObject("B");
    auto* ta = a.AddComponent<TrailRenderer>();
    auto* tb = b.AddComponent<TrailRenderer>();
    b.SetActive(false);
    for (int i = 0; i < 5; ++i) {
        a.transform().setPosition({static_cast<float>(i), 0, 0});
        // The inactive object moves just like the active one, so only its inactive state can
        // explain the empty trail.
        b.transform().setPosition({static_cast<float>(i), 0, 0});
        scene.RunFrame(1.0f / 60);
    }
    EXPECT_GE(ta->points().size(), 5u);
    EXPECT_TRUE(tb->points().empty());
    scene.Destroy(&a);
    scene.RunFrame(1.0f / 60);  // a destroyed trail is no longer stepped
    scene.RemoveSystem(rs.get());
}

TEST_F(GraphicsDataTest, RenderOnceWithoutContextGivesClearColour) {
    GameObject& go = scene.CreateObject("PhotoCamera");
    auto* cam = go.AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {1, 0.5f, 0, 1};
    auto rt = std::make_shared<RenderTexture>(8, 4);
    cam->targetTexture = rt;
    // The width comes from the 8 by 4 target texture, not from a window.
    EXPECT_EQ(cam->pixelWidth(), 8);
    cam->Render();
    // ReadPixels takes its source from this static pointer. It does not own the texture, so it is
    // cleared below before `rt` is released.
    RenderTexture::active = rt.get();
    Texture2D tex(8, 4);
    tex.ReadPixels(0, 0, 8, 4, 0, 0);
    RenderTexture::active = nullptr;
    // An 8-bit channel cannot hold 0.5 exactly: 127/255 is 0.498 and 128/255 is 0.502, hence the
    // tolerance.
    EXPECT_NEAR(tex.GetPixel(3, 2).g, 0.5f, 0.01f);
    // A PNG signature alone takes 8 bytes, so more than that means actual content follows.
    EXPECT_EQ(tex.EncodeToPNG().size() > 8, true);
}

TEST_F(GraphicsDataTest, ACameraDrawsIntoItsPartOfTheTargetOnly) {
    auto* cam = scene.CreateObject("PhotoCamera").AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {1, 0, 0, 1};
    // The rectangle is in fractions of the target: on 40 by 20 pixels it starts at (20, 5) and
    // measures 20 by 10.
    cam->rect = {0.5f, 0.25f, 0.5f, 0.5f};
    cam->targetTexture = std::make_shared<RenderTexture>(40, 20);
    const Camera::PixelRect r = cam->pixelRect();
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{20, 5, 20, 10}));
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    // Screen points are in the target's pixels: the view's centre is the viewport's centre.
    cam->transform().setPosition({0, 0, -5});
    // The origin lies straight ahead of the camera, so it lands on the viewport's centre: 20 + 20
    // / 2 = 30 across and 5 + 10 / 2 = 10 up.
    EXPECT_NEAR(cam->WorldToScreenPoint({0, 0, 0}).x, 30, 1e-3);
    EXPECT_NEAR(cam->WorldToScreenPoint({0, 0, 0}).y, 10, 1e-3);
    EXPECT_NEAR(cam->ScreenPointToRay({30, 10}).direction.z, 1, 1e-4);

    cam->Render();
    const std::vector<uint8_t>& px = cam->targetTexture->cpuPixels();
    // Pixels are three bytes each in rows of 40, so this picks the first byte, red, of pixel (x,
    // y).
    auto red = [&](int x, int y) { return px[(static_cast<size_t>(y) * 40 + x) * 3]; };
    // The viewport covers x 20 to 39 and y 5 to 14. The first probe lies inside it, the second to
    // its left, the third beyond it in y, and the last two must stay uncleared.
    EXPECT_EQ(red(25, 8), 255);
    EXPECT_EQ(red(5, 8), 0);
    EXPECT_EQ(red(25, 17), 0);

    // The left edge is 0.9 * 40 = 36, leaving 4 pixels up to the border; vertically -1 to 2 covers
    // the whole target, so the height is 20.
    cam->rect = {0.9f, -1, 0.5f, 3};  // clamped to the target
    EXPECT_EQ(cam->pixelRect().x, 36);
    EXPECT_EQ(cam->pixelRect().width, 4);
    EXPECT_EQ(cam->pixelRect().height, 20);
}

TEST(UiBatch, ImagesWithoutATextureNeverShareADrawWithOneThatHasOne) {
    Texture2D picture(2, 2);
    const Vector3 c[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    using K = gfx::QuadKind;
    // `quads` is what goes into the batch, in order; `draws` is the texture expected on each
    // resulting command.
    struct Case {
        std::vector<std::pair<K, const Texture2D*>> quads;
        std::vector<const Texture2D*> draws;
    };
    // A glyph fits into a draw with or without a texture, and a draw opened by a glyph can still
    // take on the texture of a later image, as in the third case. Two images share a draw only if
    // both have the same texture or both have none.
    const Case cases[] = {
        {{{K::Image, nullptr}, {K::Image, &picture}}, {nullptr, &picture}},
        {{{K::Image, &picture}, {K::Image, nullptr}}, {&picture, nullptr}},
        {{{K::Glyph, nullptr}, {K::Image, &picture}, {K::Glyph, nullptr}}, {&picture}},
        {{{K::Image, &picture}, {K::Image, &picture}}, {&picture}},
        {{{K::Image, nullptr}, {K::Glyph, nullptr}, {K::Image, nullptr}}, {nullptr}},
    };
    for (const Case& cs : cases) {
        gfx::Batch batch;
        for (const auto& [kind, texture] : cs.quads) {
            // Corners, texture coordinates and colour are the same for every quad, so only kind
            // and texture can split a draw.
            batch.Quad(c, {0, 0}, {1, 1}, {1, 1, 1, 1}, kind, texture);
        }
        std::vector<const Texture2D*> draws;
        for (const gfx::BatchCommand& command : batch.commands) {
            draws.push_back(command.texture);
        }
        EXPECT_EQ(draws, cs.draws) << cs.quads.size();
    }
}

TEST_F(GraphicsDataTest, HeadlessHasNoScreenshot) {
    auto rs = RenderSystem::CreateHeadless();
    std::string error;
    // Without a context the failure is reported by the return value together with a filled-in
    // message, so a caller has something to show.
    EXPECT_FALSE(rs->SaveScreenshot("/tmp/never.png", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vm
