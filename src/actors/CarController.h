#pragma once
// A vehicle of the traffic. So far what the road rows and the combo need: it drives along its
// own forward at the road's speed once started, and goes back to its pool when removed.

#include "flow/GameTypes.h"
#include "platform/scene.h"

namespace vm {

class CarController : public Behaviour {
    VM_COMPONENT(CarController, Behaviour)

  public:
    // Units per second; the road overwrites it at spawn.
    float Speed = 50;
    MoveDirection carDirection = MoveDirection::FromLeft;
    int scoreToAdd = 0;
    bool isBroken = false;

    // Called by the road right after placing the vehicle at its lane start with identity
    // rotation: faces it along its lane and starts it.
    void InitCar();
    // The far end of the lane was reached.
    void OnExitRoad();
    // Resets the vehicle and gives it back to its pool.
    void RemoveCar();

  protected:
    void Update() override;

  private:
    void ResetCar();

    bool isMove = true;
    float currentOffsetToMove = 0;
    static constexpr float kMinOffsetToMove = 0.001f;
};

}  // namespace vm
