#include "actors/CarController.h"

#include "level/PoolManager.h"
#include "platform/time.h"

namespace vm {

VM_REFLECT(CarController) {
    b.Field("Speed", &Self::Speed);
    b.Field("carDirection", &Self::carDirection);
    b.Field("scoreToAdd", &Self::scoreToAdd);
    b.Field("isBroken", &Self::isBroken);
    b.Operation("InitCar", &Self::InitCar);
    b.Operation("RemoveCar", &Self::RemoveCar);
}

void CarController::InitCar() {
    isMove = true;
    isBroken = false;
    if (carDirection == MoveDirection::FromLeft) {
        transform().Rotate(Vector3(0, 180, 0), Space::Self);
    }
}

void CarController::Update() {
    if (!isMove) {
        return;
    }
    currentOffsetToMove += Speed * Time::deltaTime();
    if (currentOffsetToMove >= kMinOffsetToMove) {
        transform().Translate(Vector3(0, 0, currentOffsetToMove), Space::Self);
        currentOffsetToMove = 0;
    }
}

void CarController::ResetCar() {
    isMove = true;
    isBroken = false;
}

void CarController::OnExitRoad() {
    RemoveCar();
}

void CarController::RemoveCar() {
    ResetCar();
    if (PoolManager* pool = PoolManager::instance()) {
        transform().SetParent(&pool->transform());
        pool->Despawn(&gameObject());
    } else {
        gameObject().scene().Destroy(&gameObject());
    }
}

}  // namespace vm
