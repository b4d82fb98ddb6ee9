#include "level/BirdGeneratorController.h"

#include <string>

#include "level/BirdController.h"
#include "platform/log.h"
#include "platform/random.h"

namespace vm {

VM_REFLECT(BirdGeneratorController) {
    b.Field("prefabBirdList", &Self::prefabBirdList);
    b.Field("radiusForGenerate", &Self::radiusForGenerate);
    b.Field("locationHeight", &Self::locationHeight);
    b.State("prefabBird", &Self::prefabBird);
    b.State("generatedBird", &Self::generatedBird);
    b.Operation("PrepareBird", &Self::PrepareBird);
}

void BirdGeneratorController::Start() {
    PrepareBird();
}

void BirdGeneratorController::PrepareBird() {
    if (prefabBirdList.empty()) {
        Log::Error("BirdGeneratorController: " + gameObject().name() +
                   " has no bird templates in prefabBirdList");
        return;
    }
    const int count = static_cast<int>(prefabBirdList.size());
    prefabBird = prefabBirdList[static_cast<size_t>(Random::Range(0, count))];
    const float dx = Random::Range(-radiusForGenerate, radiusForGenerate);
    const float dz = Random::Range(-radiusForGenerate, radiusForGenerate);
    const Vector3 position = transform().position() + Vector3(dx, locationHeight, dz);

    GameObject* bird = generatedBird.get();
    if (bird) {
        bird->transform().setRotation(IdentityRotation());
        bird->transform().setPosition(position);
    } else {
        GameObject* prefab = prefabBird.get();
        if (!prefab) {
            Log::Error("BirdGeneratorController: " + gameObject().name() +
                       " draws an empty entry of prefabBirdList");
            return;
        }
        RemoveCopiedBirds();
        bird =
            &gameObject().scene().Instantiate(*prefab, position, IdentityRotation(), &transform());
        generatedBird = bird;
    }
    bird->SetActive(true);
}

void BirdGeneratorController::RemoveCopiedBirds() {
    // A generator copied while its bird lived (a pristine copy kept for a reset) carries a copy
    // of that bird: its pose may be caught mid-hop or mid-flap and its state is not copied, so
    // the new generator throws it away and places a bird of its own.
    const std::vector<Transform*> children = transform().children();
    for (Transform* child : children) {
        if (child->gameObject().GetComponent<BirdController>()) {
            gameObject().scene().Destroy(&child->gameObject());
        }
    }
}

}  // namespace vm
