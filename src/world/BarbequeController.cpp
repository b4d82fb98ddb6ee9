/*
 * Passes a hit on the barbecue's trigger to the seated figure, which then plays its disbelief
 * animation; other colliders are ignored by tag.
 */
#include "world/BarbequeController.h"

#include "core/GameTypes.h"
#include "world/BatmanSittedController.h"

namespace vm {

VM_REFLECT(BarbequeController) {
    b.Field("batmanSittedController", &Self::batmanSittedController);
}

void BarbequeController::OnTriggerEnter(Collider& other) {
    // A vehicle's collider may sit on a child of the tagged body.
    auto tagged = [&other](std::string_view tag) {
        const Rigidbody* body = other.attachedRigidbody();
        // Either tag is enough, and a collider without a body is judged by its own tag alone.
        return other.CompareTag(tag) || (body && body->CompareTag(tag));
    };
    if (!tagged(Tags::Bullet) && !tagged(Tags::Car) && !tagged(Tags::GrandMa)) {
        return;
    }
    if (BatmanSittedController* figure = batmanSittedController.get()) {
        figure->PlaySittingDisbeliefAnimation();
    }
}

}  // namespace vm
