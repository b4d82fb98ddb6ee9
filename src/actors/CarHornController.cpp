/*
 * Checks an object entering the zone in two independent steps: first by tag for the grandma or the
 * hero, then by a random draw for a broken vehicle. Both steps end in Honk, which stays silent
 * while the horn still sounds. The vehicle and grandma references are looked up in Awake and Start
 * and may be empty.
 */
#include "actors/CarHornController.h"

#include "actors/CarController.h"
#include "actors/GrandMaController.h"
#include "core/GameTypes.h"
#include "platform/random.h"

namespace vm {

VM_REFLECT(CarHornController) {
    b.Field("AudioSourceHorn", &Self::AudioSourceHorn);
    b.State("grandMaController", &Self::grandMaController);
    b.State("carController", &Self::carController);
}

void CarHornController::Awake() {
    carController = gameObject().GetComponentInParent<CarController>();
}

void CarHornController::Start() {
    // Second try for a zone that had no vehicle above it when Awake ran.
    if (!carController) {
        carController = gameObject().GetComponentInParent<CarController>();
    }
    grandMaController = gameObject().scene().FindObjectOfType<GrandMaController>();
    if (AudioSource* horn = AudioSourceHorn.get()) {
        horn->pitch = Random::Range(kMinPitch, kMaxPitch);
    }
}

void CarHornController::Honk() {
    if (AudioSource* horn = AudioSourceHorn.get(); horn && !horn->isPlaying()) {
        horn->Play();
    }
}

void CarHornController::OnTriggerEnter(Collider& other) {
    const CarController* own = carController.get();
    GameObject& entering = other.gameObject();
    // The zone ignores its own vehicle, other horn zones, and everything once its own vehicle is
    // broken.
    if (&entering.transform() == transform().parent() || entering.name() == "HornTrigger" ||
        (own && own->isBroken)) {
        return;
    }
    const bool isGrandMa = entering.CompareTag(Tags::GrandMa);
    if (isGrandMa || entering.CompareTag(Tags::Player)) {
        Honk();
        if (isGrandMa) {
            if (GrandMaController* her = grandMaController.get()) {
                // Her left hand for traffic from the left, the right one for traffic from the
                // right.
                her->PlayHandUpAnimation(!(own && own->carDirection == MoveDirection::FromRight));
            }
        }
    }
    // A draw of 0.3 ends here, a draw of 0.7 goes on to the broken vehicle check.
    if (Random::value() < kIgnoreBrokenChance) {
        return;
    }
    if (const CarController* car = entering.GetComponent<CarController>(); car && car->isBroken) {
        Honk();
    }
}

}  // namespace vm
