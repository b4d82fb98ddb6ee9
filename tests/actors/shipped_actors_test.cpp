// What the actors' code relies on in the shipped content: every hero skin's bones, fist and
// animator states, the grandma's models, the camera rig, the sticks, and the dressing of the safe
// rows and the start platform in both locations.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../shipped_scene.h"
#include "actors/CameraEffectsController.h"
#include "actors/GrandMaController.h"
#include "actors/PlayerController.h"
#include "engine/content_loader.h"
#include "flow/GameManager.h"
#include "flow/GameSettingsManager.h"
#include "level/LevelGenerator.h"
#include "level/SideWalkController.h"
#include "level/StartPlatformController.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/camera_rig.h"
#include "platform/input.h"
#include "platform/localization.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "scoring/CharacterManager.h"

namespace vm {
namespace {

class ShippedActors : public test::ShippedSceneFixture {};

// The fatal checks return from this helper but not from the test that calls it, so one broken skin
// does not keep the next from being examined. They also require the helper to return void.
void ExpectHeroSkin(GameObject& skin) {
    const Animator* anim = skin.GetComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    for (const char* name :
         {"Superman_Idle", "Superman_LyingIdle", "Superman_Falling", "Superman_Defeat1",
          "Superman_Defeat2", "Superman_Defeat3", "Superman_Defeat4", "Superman_Defeat5"}) {
        EXPECT_TRUE(anim->HasState(name)) << name;
    }
    bool speed = false;
    for (const AnimatorParameter& p : anim->activeController().parameters) {
        // Both name and type have to match: a "Speed" of another type would not do for code that
        // handles it as a float.
        speed |= p.name == "Speed" && p.type == AnimatorParameterType::Float;
    }
    EXPECT_TRUE(speed);
    EXPECT_NE(skin.transform().Find(PlayerController::kArmBonePath), nullptr);
    Transform* fist = skin.transform().Find("Fist");
    ASSERT_NE(fist, nullptr);
    EXPECT_FLOAT_EQ(fist->localScale().z, 0.01f) << "the arm rests at a hundredth";
    // Looked up directly under the fist, so the hand grows and shrinks with the fist's scale.
    Transform* hand = fist->Find("FistHand");
    ASSERT_NE(hand, nullptr);
    EXPECT_TRUE(hand->gameObject().CompareTag("Bullet"));
    // Its own kinematic body: a punch reports the fist, never the hero, to what it hits.
    const Rigidbody* body = hand->gameObject().GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_NE(hand->gameObject().GetComponent<BoxCollider>(), nullptr);
    EXPECT_NE(skin.transform().Find("ObjectsActivateOnGame"), nullptr);
}

TEST_F(ShippedActors, EveryCatalogueHeroHasARiggedSkinWithAFist) {
    CharacterManager* cm = CharacterManager::instance();
    ASSERT_NE(cm, nullptr);
    // An empty catalogue would let the loop below pass without checking a single skin.
    ASSERT_FALSE(cm->characters.empty());
    for (const CharacterElement& e : cm->characters) {
        ASSERT_TRUE(e.prefabCharacter);
        // Adds the skin's name to any failure reported from the helper, which would otherwise not
        // say which hero is broken.
        SCOPED_TRACE(e.prefabCharacter->name());
        ExpectHeroSkin(*e.prefabCharacter.get());
    }
}

TEST_F(ShippedActors, TheHeroIsWiredToHisSticksMarkersAndBody) {
    PlayerController* hero = scene.FindObjectOfType<PlayerController>();
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->PlayerAimLine && hero->PlayerViewPointSprite && hero->CurrentSkin);
    EXPECT_TRUE(hero->FistObject && hero->HandOfFistObject) << "the skin was applied";
    EXPECT_TRUE(hero->PunchSound && hero->MoveFistSound && hero->CollectCoinSound &&
                hero->GetCoinSound);
    const Rigidbody* body = hero->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    // The body rests kinematic so that physics does not push him about; a knock-down frees it for
    // a short time.
    EXPECT_TRUE(body->isKinematic);
    ASSERT_NE(hero->GetComponent<CharacterController>(), nullptr);
    ASSERT_NE(hero->GetComponent<BoxCollider>(), nullptr);
    EXPECT_FALSE(hero->GetComponent<BoxCollider>()->enabled()) << "only while knocked over";
    // Both sticks go through the same checks. Without press and release calls wired in the
    // content, touching a stick would not reach the hero.
    for (const Ref<GameObject>& stick : {hero->MoveJoystick, hero->ShootJoystick}) {
        ASSERT_TRUE(stick);
        const Joystick* j = stick->GetComponent<Joystick>();
        ASSERT_NE(j, nullptr);
        EXPECT_FALSE(j->onPointerDown.calls.empty());
        EXPECT_FALSE(j->onPointerUp.calls.empty());
        EXPECT_NE(j->gamepadStick, 0) << "a gamepad stick drives it";
    }
}

TEST_F(ShippedActors, AfterASkinChangeTheFistAndArmBelongToTheNewSkin) {
    CharacterManager* cm = CharacterManager::instance();
    PlayerController* hero = scene.FindObjectOfType<PlayerController>();
    ASSERT_TRUE(cm && hero);
    // This reference does not keep the skin alive: it turns false once the object is destroyed,
    // which is how the test sees that the old skin is gone.
    const Ref<GameObject> oldSkin = hero->CurrentSkin;
    cm->SetCurrentCharacterByID("ID_ChristmasDeer");
    // The change needs a frame to finish, because the old skin is freed only as the frame runs.
    scene.RunFrame(1.0f / 60.0f);
    ASSERT_TRUE(hero->CurrentSkin);
    EXPECT_FALSE(oldSkin) << "the old skin is gone";
    ASSERT_TRUE(hero->HandOfFistObject && hero->FistObject);
    // A fist or arm left over from the old skin would point at a destroyed object, so both have to
    // sit under the new one.
    EXPECT_TRUE(hero->HandOfFistObject->transform().IsChildOf(&hero->CurrentSkin->transform()));
    EXPECT_TRUE(hero->FistObject->transform().IsChildOf(&hero->CurrentSkin->transform()));
}

TEST_F(ShippedActors, TheGrandmaHasHerModelsAndTheCameraItsShake) {
    GrandMaController* her = scene.FindObjectOfType<GrandMaController>();
    ASSERT_NE(her, nullptr);
    ASSERT_TRUE(her->mainGrandMaModel && her->grandMaSplashObject);
    const Animator* walk = her->mainGrandMaModel->GetComponent<Animator>();
    ASSERT_NE(walk, nullptr);
    for (const char* name :
         {"GrandMa_LeftHandUp", "GrandMa_RightHandUp", "GrandMa_RightHand_Push"}) {
        EXPECT_TRUE(walk->HasState(name)) << name;
    }
    int tinted = 0;
    for (Transform* part : her->mainGrandMaModel->transform().children()) {
        // Adds one for each direct child that has a renderer. Parts nested deeper are not counted.
        tinted += part->gameObject().GetComponent<MeshRenderer>() != nullptr;
    }
    EXPECT_GE(tinted, 5) << "the blink tints her parts";
    const Animator* splash = her->grandMaSplashObject->GetComponent<Animator>();
    ASSERT_NE(splash, nullptr);
    bool needFall = false;
    for (const AnimatorParameter& p : splash->activeController().parameters) {
        // The flag has to be a Bool as well as carry the right name, since parameters are matched
        // by type here.
        needFall |= p.name == "NeedFall" && p.type == AnimatorParameterType::Bool;
    }
    EXPECT_TRUE(needFall);
    // The splash model starts switched off, so that she is not shown twice while she walks.
    EXPECT_FALSE(her->grandMaSplashObject->activeSelf());
    EXPECT_NE(her->GetComponent<CapsuleCollider>(), nullptr);
    EXPECT_NE(her->GetComponent<Rigidbody>(), nullptr);

    CameraEffectsController* shake = CameraEffectsController::intstance();
    ASSERT_NE(shake, nullptr);
    EXPECT_NE(shake->GetComponent<VirtualCamera>(), nullptr);
    EXPECT_NE(scene.FindObjectOfType<CameraBrain>(), nullptr);
}

// Bottom and top, in pixels, of everything drawn under `root` as the main camera sees it.
std::pair<float, float> ScreenSpan(const Camera& camera, GameObject& root) {
    std::vector<MeshFilter*> meshes;
    root.GetComponentsInChildren(meshes);
    // The limits start inside out, so the first vertex replaces both. If nothing is drawn they
    // stay that way and high minus low is hugely negative, which fails the caller's height check
    // instead of passing unseen.
    float low = 1e9f, high = -1e9f;
    for (MeshFilter* filter : meshes) {
        // Objects that are switched off, themselves or through a parent, are not on the screen and
        // must not stretch the span.
        if (!filter->mesh || !filter->gameObject().activeInHierarchy()) {
            continue;
        }
        const Matrix4& world = filter->transform().localToWorldMatrix();
        for (const Vector3& v : filter->mesh->vertices) {
            // The 1 in the fourth place makes the matrix apply its translation as well as rotation
            // and scale. Going through every vertex gives the true outline, where the corners of a
            // box could reach past it.
            const Vector3 p = camera.WorldToScreenPoint(Vector3(world * Vector4(v, 1)));
            low = std::min(low, p.y);
            high = std::max(high, p.y);
        }
    }
    return {low, high};
}

// The shipped view in the game's default window: the settings' default angle is the scene's
// own, the hero and the grandma are readable, and the rows ahead are in the picture.
TEST_F(ShippedActors, TheDefaultCameraAngleIsTheShippedThreeQuarterView) {
    // Set before any frame runs, because screen points depend on the window size. The limits of
    // 540 and 960 further down are this same size.
    Screen::SetSize(540, 960);
    GameSettingsManager* settings = GameSettingsManager::instance();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->mainVirtualCamera);
    const VirtualCamera* rig = settings->mainVirtualCamera->GetComponent<VirtualCamera>();
    ASSERT_NE(rig, nullptr);
    // Compared exactly: the scene and the constant must hold the same number, or applying the
    // default setting would shift the view.
    EXPECT_EQ(rig->followOffset.x, GameSettingsManager::kDefaultMainCameraAngle);
    EXPECT_GE(rig->followOffset.x, GameSettingsManager::kMinMainCameraAngle);
    EXPECT_LE(rig->followOffset.x, GameSettingsManager::kMaxMainCameraAngle);
    // One second of frames gives the rig time to bring the camera to its place before anything is
    // measured.
    for (int i = 0; i < 60; ++i) {
        scene.RunFrame(1.0f / 60.0f);
    }
    const Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    // Looking down at the play from behind and to one side, neither from straight above nor
    // straight behind.
    const Vector3 look = camera->transform().forward();
    // The forward vector has length one, so the arcsine of its downward part is the tilt below the
    // horizon: a y of -0.5 gives 30 degrees.
    const float down = std::asin(-look.y) * kRadToDeg;
    // The angle away from world +x, the way the hero runs. Taking the size of z makes left and
    // right count alike: x 0.8 with z 0.3 or -0.3 gives about 21 degrees.
    const float turned = std::atan2(std::fabs(look.z), look.x) * kRadToDeg;
    EXPECT_GT(down, 25.0f);
    EXPECT_LT(down, 55.0f);
    EXPECT_GT(turned, 10.0f);
    EXPECT_LT(turned, 40.0f);

    PlayerController* hero = scene.FindObjectOfType<PlayerController>();
    GrandMaController* her = scene.FindObjectOfType<GrandMaController>();
    ASSERT_TRUE(hero && her);
    for (GameObject* figure : {&hero->gameObject(), &her->gameObject()}) {
        const auto [low, high] = ScreenSpan(*camera, *figure);
        // Sixty pixels is a sixteenth of the window's height, the least at which a figure counts
        // as readable here.
        EXPECT_GE(high - low, 60.0f) << figure->name();
        EXPECT_GE(low, 0.0f) << figure->name();
        EXPECT_LE(high, 960.0f) << figure->name();
    }
    // The next rows ahead of the hero, where the cars come from, are on the picture.
    const Vector3 at = hero->transform().position();
    for (float ahead : {5.0f, 10.0f, 15.0f}) {
        const Vector3 p = camera->WorldToScreenPoint(at + Vector3(ahead, 0, 0));
        // A positive depth means the point is in front of the camera. It has to be checked too,
        // because a point behind the camera can still project to x and y values inside the window.
        EXPECT_GT(p.z, 0.0f) << ahead;
        EXPECT_GT(p.x, 0.0f) << ahead;
        EXPECT_LT(p.x, 540.0f) << ahead;
        EXPECT_GT(p.y, 0.0f) << ahead;
        EXPECT_LT(p.y, 960.0f) << ahead;
    }
}

TEST_F(ShippedActors, SafeRowsCarryTheirDressingForBothLocations) {
    // These names are looked up among the scene's templates, so a renamed row fails the null check
    // below with its name in the trace.
    for (const char* name : {"RowSidewalk", "RowGrasswalk", "RowGrasswalkThin", "MilestoneFlags",
                             "MilestoneFountain"}) {
        SCOPED_TRACE(name);
        GameObject* row = scene.FindTemplate(name);
        ASSERT_NE(row, nullptr);
        const SideWalkController* dressing = row->GetComponent<SideWalkController>();
        ASSERT_NE(dressing, nullptr);
        EXPECT_FALSE(dressing->prefabSidewalkElementsList.empty());
        EXPECT_TRUE(dressing->prefabFence);
        EXPECT_FALSE(dressing->prefabFlashLightList.empty());
        for (const char* location : {"Basic", "Christmas"}) {
            SCOPED_TRACE(location);
            // One flag for each kind of dressing. An entry counts only if it names this location
            // and has something in it, so an empty list under the right name still fails.
            bool tiles = false;
            bool fence = false;
            bool lamps = false;
            for (const auto& e : dressing->LocationSidewalkElementsList) {
                tiles |= e.LocationName == location && !e.LocationSidewalkElementContent.empty();
            }
            for (const auto& e : dressing->LocationFenceElementList) {
                fence |= e.LocationName == location && e.prefab;
            }
            for (const auto& e : dressing->LocationFlashLightList) {
                lamps |= e.LocationName == location && !e.EnviromentObjectsContent.empty();
            }
            // All three kinds are needed together: a row with tiles and lamps but no fence for one
            // location fails here.
            EXPECT_TRUE(tiles && fence && lamps);
        }
    }
}

TEST_F(ShippedActors, TheStartPlatformKeepsOneFenceOfSeventySixPiecesPerLocation) {
    StartPlatformController* platform = scene.FindObjectOfType<StartPlatformController>();
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(LevelGenerator::instance(), nullptr);
    // The level generator and the scene search have to lead to the same platform object, or the
    // checks below would be about one the game does not use.
    EXPECT_EQ(LevelGenerator::instance()->StartPlatform.get(), &platform->gameObject());
    EXPECT_EQ(platform->fences().size(), 76u);
    EXPECT_FALSE(platform->tiles().empty());
    // The name is copied as text because the fence pieces are replaced by the change of location,
    // so a pointer to the old piece could not be read later.
    const std::string basicFence = platform->fences().front()->name();

    // Choosing this character also moves the platform to the Christmas location. The frame after
    // it lets the change finish.
    CharacterManager::instance()->SetCurrentCharacterByID("ID_ChristmasDeer");
    scene.RunFrame(1.0f / 60.0f);
    // Still 76, so the new fence took the place of the old one. Had it been added on top, there
    // would be 152.
    EXPECT_EQ(platform->fences().size(), 76u);
    EXPECT_NE(platform->fences().front()->name(), basicFence) << "the Christmas fence";
    Transform* locations = platform->transform().Find("Locations");
    ASSERT_NE(locations, nullptr);
    EXPECT_TRUE(locations->Find("Christmas")->gameObject().activeSelf());
    EXPECT_FALSE(locations->Find("Basic")->gameObject().activeSelf());
    // Reading the first element of an empty list is undefined, so this has to stop the test before
    // the next line does.
    ASSERT_FALSE(platform->tiles().empty());
    // The list of tiles has to follow the switch as well: its first tile now belongs to the
    // location being shown, not to the hidden one.
    EXPECT_TRUE(platform->tiles().front()->transform().IsChildOf(locations->Find("Christmas")));
}

}  // namespace
}  // namespace vm
