#include "level/RoadExitTrigger.h"

#include "actors/CarController.h"
#include "platform/physics.h"

namespace vm {

VM_REFLECT(RoadExitTrigger) {}

void RoadExitTrigger::OnTriggerEnter(Collider& other) {
    // Zones riding on a vehicle are triggers themselves (the horn zone reaches well ahead of the
    // bonnet): only the vehicle's solid body counts, so it leaves once inside the tunnel.
    if (other.isTrigger) {
        return;
    }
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
