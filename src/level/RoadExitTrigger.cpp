#include "level/RoadExitTrigger.h"

#include "actors/CarController.h"
#include "platform/physics.h"

namespace vm {

VM_REFLECT(RoadExitTrigger) {}

void RoadExitTrigger::OnTriggerEnter(Collider& other) {
    CarController* car = other.gameObject().GetComponent<CarController>();
    if (!car) {
        if (Rigidbody* body = other.attachedRigidbody()) {
            car = body->gameObject().GetComponent<CarController>();
        }
    }
    // A car with two colliders enters twice in one step; the first entry already took it away.
    if (car && car->gameObject().activeInHierarchy()) {
        car->OnExitRoad();
    }
}

}  // namespace vm
