/*
 * Runs a countdown in Update while the component is enabled: first unchanged, then ghostly with an
 * alpha that follows the time left, then handed over or switched off. OnEnable refills the time,
 * so enabling the component is what starts a life. The collider and alpha changes outlast the fade
 * until ResetLifeTime undoes them; Update calls it for a vehicle, while anything else that is
 * reused needs the call from outside.
 */
#include "world/LifeTimeGameObject.h"

#include "actors/CarController.h"
#include "platform/time.h"

namespace vm {

VM_REFLECT(LifeTimeGameObject) {
    b.Field("lifetime", &Self::lifetime);
    b.State("currentTime", &Self::currentTime);
    b.Field("lifetimeThresholdPercent", &Self::lifetimeThresholdPercent);
    b.Field("ModelMeshRender", &Self::ModelMeshRender);
    b.Field("AdditionaModelMeshRendersList", &Self::AdditionaModelMeshRendersList);
    b.Field("colliders", &Self::colliders);
    b.State("fadeAlpha", &Self::fadeAlpha);
    b.State("carController", &Self::carController);
    b.Operation("ResetLifeTime", &Self::ResetLifeTime);
    b.Property("isFading", &Self::isFading);
}

template <class F>
void LifeTimeGameObject::ForEachFadingRenderer(F&& visit) {
    if (MeshRenderer* r = ModelMeshRender.get()) {
        visit(*r);
    }
    for (const Ref<MeshRenderer>& r : AdditionaModelMeshRendersList) {
        if (MeshRenderer* renderer = r.get()) {
            visit(*renderer);
        }
    }
}

void LifeTimeGameObject::Awake() {
    // The fade's own material copies are made with the object, not in the middle of play: a
    // pooled or refilled copy keeps them from then on.
    ForEachFadingRenderer([](MeshRenderer& r) { r.material(); });
}

void LifeTimeGameObject::Start() {
    carController = GetComponent<CarController>();
}

void LifeTimeGameObject::OnEnable() {
    currentTime = lifetime;
    fadeAlpha = false;
}

void LifeTimeGameObject::OnDisable() {
    // Switching the object back on must not restart a life that was cut short.
    setEnabled(false);
    fadeAlpha = false;
    currentTime = lifetime;
}

void LifeTimeGameObject::Update() {
    if (currentTime > 0.0f) {
        currentTime -= Time::deltaTime();
    } else {
        // Start may have found no vehicle component, so it is looked for once more before the
        // ending is chosen.
        if (!carController) {
            carController = GetComponent<CarController>();
        }
        if (CarController* car = carController.get()) {
            ResetLifeTime();
            car->RemoveCar();
        } else {
            gameObject().SetActive(false);
        }
        return;
    }
    // With a lifetime of 3 and a threshold of 0.5 the span is 1.5: the fade starts with 1.5
    // seconds left, and at 0.75 left the alpha is 0.5.
    const float fadeSpan = lifetime * lifetimeThresholdPercent;
    // The flag lets the switch to triggers happen once per life, not every frame of the fade.
    if (currentTime < fadeSpan && !fadeAlpha) {
        fadeAlpha = true;
        for (const Ref<Collider>& c : colliders) {
            if (Collider* collider = c.get()) {
                collider->isTrigger = true;
                if (Rigidbody* body = collider->attachedRigidbody()) {
                    // Triggers no longer rest on the ground, so a dynamic body would fall through
                    // it during the fade.
                    body->isKinematic = true;
                }
            }
        }
    }
    if (fadeAlpha) {
        // A threshold of 0 gets here only when the time has dropped below zero; the check avoids
        // dividing by zero.
        SetAlpha(fadeSpan > 0.0f ? currentTime / fadeSpan : 0.0f);
    }
}

void LifeTimeGameObject::ResetLifeTime() {
    for (const Ref<Collider>& c : colliders) {
        if (Collider* collider = c.get()) {
            collider->isTrigger = false;
            if (Rigidbody* body = collider->attachedRigidbody()) {
                // Listed colliders end up solid and their bodies dynamic, whatever they were
                // before the fade.
                body->isKinematic = false;
            }
        }
    }
    SetAlpha(1.0f);
}

void LifeTimeGameObject::SetAlpha(float alpha) {
    ForEachFadingRenderer([alpha](MeshRenderer& renderer) {
        // A renderer already at that alpha is left alone.
        const MaterialPtr shared = renderer.sharedMaterial();
        // Read through the shared material, since material() would give the renderer its own copy
        // just to compare.
        if (shared && shared->color().a == alpha) {
            return;
        }
        const MaterialPtr m = renderer.material();
        Color c = m->color();
        c.a = alpha;
        m->setColor(c);
    });
}

}  // namespace vm
