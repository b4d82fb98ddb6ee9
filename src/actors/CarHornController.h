#pragma once
// The zone in front of a vehicle that sounds its horn when the hero, the grandma or a broken
// vehicle comes in; the grandma also raises a hand toward the traffic.

#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace vm {

class CarController;
class GrandMaController;

class CarHornController : public Behaviour {
    VM_COMPONENT(CarHornController, Behaviour)

  public:
    // The horn's pitch is drawn once per zone from this range.
    static constexpr float kMinPitch = 0.8f;
    static constexpr float kMaxPitch = 1.2f;
    // Chance that a broken vehicle rolling into the zone is not honked at.
    static constexpr float kIgnoreBrokenChance = 0.4f;

    Ref<AudioSource> AudioSourceHorn;

  protected:
    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;

  private:
    void Honk();

    Ref<GrandMaController> grandMaController;
    Ref<CarController> carController;
};

}  // namespace vm
