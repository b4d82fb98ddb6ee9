/*
 * Turns a GameWorld into a scene in which the hero can aim, punch and change skin as soon as it is
 * constructed. The free functions build animators and skin templates by name. The constructor
 * wires the created objects into the controllers' fields, gives the templates to the first two
 * characters, has the hero pick his skin and then runs one frame. That order matters, because
 * SelectSkin can only use templates already in the character list. Tests add any extra parts next,
 * and Play() then starts a run.
 */
#pragma once
// The whole game world of the flow tests, with the grandma's walking and splash models, the
// hero's skin (bone path, fist, animator states), the sticks and the camera.

#include <string>
#include <vector>

#include "../flow/game_world.h"
#include "actors/CameraEffectsController.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace vm::test {

// The state and its clip share one name, and the clip's length of 1 gives it some time to play
// although it holds no motion.
inline AnimatorState State(const std::string& name) {
    AnimatorState s;
    s.name = name;
    s.clip.name = name;
    s.clip.length = 1;
    return s;
}

inline void AddStates(Animator& a, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        a.controller.states.push_back(State(n));
    }
}

// A hero skin template: the arm bone at the usual path (when `withBone`), the fist resting at a
// z scale of 0.01 with its hand, and the animator states the hero plays.
inline GameObject& MakeSkin(Scene& scene, const std::string& name, bool withBone = true) {
    // The skin is a template, not a live object: SelectSkin gives the hero his own copy, so tests
    // must look at CurrentSkin and not at this one.
    GameObject& skin = scene.CreateTemplate(name);
    auto* anim = skin.AddComponent<Animator>();
    AddStates(*anim,
              {"Superman_Idle", "Superman_LyingIdle", "Superman_Falling", "Superman_Defeat1",
               "Superman_Defeat2", "Superman_Defeat3", "Superman_Defeat4", "Superman_Defeat5"});
    anim->controller.parameters.push_back({"Speed", AnimatorParameterType::Float, 0, false});
    if (withBone) {
        // Each bone becomes the child of the one before, so the loop makes a single chain from the
        // hips to the right arm. The names and their order form the path by which the arm is
        // looked up.
        Transform* at = &skin.transform();
        for (const char* bone :
             {"mixamorig:Hips", "mixamorig:Spine", "mixamorig:Spine1", "mixamorig:Spine2",
              "mixamorig:RightShoulder", "mixamorig:RightArm"}) {
            at = &scene.CreateObject(bone, at).transform();
        }
    }
    // The fist hangs from the skin's root and not from the arm, so a skin built without the bone
    // can still punch.
    GameObject& fist = scene.CreateObject("Fist", &skin.transform());
    fist.transform().setLocalScale(Vector3(1, 1, 0.01f));
    fist.SetActive(false);
    GameObject& hand = scene.CreateObject("FistHand", &fist.transform());
    hand.setTag("Bullet");
    return skin;
}

class ActorWorld : public GameWorld {
  public:
    ActorWorld() {
        // The grandma's walking model with two coloured parts, and her splash model.
        GameObject& g = grandMa->gameObject();
        model = &scene.CreateObject("Model", &g.transform());
        walking = model->AddComponent<Animator>();
        AddStates(*walking, {"GrandMa_Walk", "GrandMa_LeftHandUp", "GrandMa_RightHandUp",
                             "GrandMa_RightHand_Push"});
        for (const char* part : {"Dress", "Head"}) {
            GameObject& p = scene.CreateObject(part, &model->transform());
            p.AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Box);
            p.AddComponent<MeshRenderer>()->sharedMaterials = {
                // Each part gets a material of its own, so a colour change on one does not show on
                // the other.
                std::make_shared<Material>(Color{1, 1, 1, 1})};
            parts.push_back(&p);
        }
        // A child with no mesh or renderer, so code that walks the model's parts has to skip what
        // it cannot tint.
        scene.CreateObject("Bare", &model->transform());
        splash = &scene.CreateObject("Splash");
        splash->transform().setPosition(Vector3(3, 0.4f, 1));
        splashAnim = splash->AddComponent<Animator>();
        splash->SetActive(false);
        capsule = g.AddComponent<CapsuleCollider>();
        grandMa->mainGrandMaModel = model;
        grandMa->grandMaSplashObject = splash;

        // The hero's sticks, aim line, marker, and the first skin.
        shootStick = &scene.CreateObject("ShootStick");
        shootStick->SetActive(false);
        player->ShootJoystick = shootStick;
        GameObject& hero = player->gameObject();
        aimLine = &scene.CreateObject("AimLine", &hero.transform());
        aimLine->SetActive(false);
        player->PlayerAimLine = &aimLine->transform();
        marker = &scene.CreateObject("ViewPoint");
        marker->SetActive(false);
        player->PlayerViewPointSprite = &marker->transform();
        skinA = &MakeSkin(scene, "SkinA");
        skinB = &MakeSkin(scene, "SkinB", false);
        // This has to come before SelectSkin below, and the list must already hold at least two
        // characters.
        characters->characters[0].prefabCharacter = skinA;
        characters->characters[1].prefabCharacter = skinB;
        player->SelectSkin();

        GameObject& cam = scene.CreateObject("Main Camera");
        camera = cam.AddComponent<CameraEffectsController>();
        Frame();
    }

    // Starting a game may stop at the training pause, in which the hero and his fist would not
    // move. Completing the training then gets the run going; without a pause that step is skipped.
    void Play() {
        gm->StartIntro();
        gm->StartGame();
        if (gm->GameState() == GameState::Paused) {
            gm->CompleteTraining();
        }
    }

    // Index 0 is the dress and 1 the head, in the order they were created. There is no range
    // check, so i must be below 2.
    Color PartColor(size_t i) const {
        return parts[i]->GetComponent<MeshRenderer>()->material()->color();
    }

    // These point at objects in the world's scene and do not own them. The constructor fills them
    // all; none may be used after the world is gone.
    GameObject* model = nullptr;
    GameObject* splash = nullptr;
    Animator* walking = nullptr;
    Animator* splashAnim = nullptr;
    CapsuleCollider* capsule = nullptr;
    std::vector<GameObject*> parts;
    GameObject* shootStick = nullptr;
    GameObject* aimLine = nullptr;
    GameObject* marker = nullptr;
    GameObject* skinA = nullptr;
    GameObject* skinB = nullptr;
    CameraEffectsController* camera = nullptr;
};

}  // namespace vm::test
