#pragma once
// The limited life of a broken thing. Once enabled it counts down; in the last part of its life
// the object turns ghostly (its colliders become triggers, their bodies freeze) and fades out;
// at the end a vehicle is made solid again and given back to its pool, anything else is
// switched off. Disabling it (or switching its object off) rewinds it and keeps it disabled.

#include <vector>

#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace vm {

class CarController;

class LifeTimeGameObject : public Behaviour {
    VM_COMPONENT(LifeTimeGameObject, Behaviour)

  public:
    float lifetime = 3.0f;
    float currentTime = 0.0f;
    // Fraction of the life at which the fade starts.
    float lifetimeThresholdPercent = 0.5f;
    // Its first material fades.
    Ref<MeshRenderer> ModelMeshRender;
    std::vector<Ref<MeshRenderer>> AdditionaModelMeshRendersList;
    // Made triggers during the fade, their bodies kinematic.
    std::vector<Ref<Collider>> colliders;

    // Solid and opaque again; the countdown is left alone.
    void ResetLifeTime();

    bool isFading() const { return fadeAlpha; }

  protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void SetAlpha(float alpha);
    // The model's renderer and the additional ones, those that are set.
    template <class F>
    void ForEachFadingRenderer(F&& visit);

    bool fadeAlpha = false;
    Ref<CarController> carController;
};

}  // namespace vm
