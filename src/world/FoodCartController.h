#pragma once
// A food cart: the grandma walking into it pushes it ahead of her from then on, and it takes one
// vehicle hit in her place, flying off and fading away.

#include <string>
#include "core/GameTypes.h"

#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace vm {

class LifeTimeGameObject;

class FoodCartController : public Behaviour {
    VM_COMPONENT(FoodCartController, Behaviour)

  public:
    // Shows the goods of the current location under the cart's "Locations" child.
    void ShowFoodcartContent();
    // Called by the grandma when a vehicle hits her or this cart; the direction is not used.
    void BrokeFoodCart(MoveDirection pCarMoveDirection, Vector3 pVectorToImpact);

    bool connectedToGrandMa() const { return isConnectedToGrandMa; }
    bool broken() const { return isBroken; }

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnCollisionEnter(const Collision& collision) override;

  private:
    bool isConnectedToGrandMa = false;
    bool isBroken = false;
    Ref<LifeTimeGameObject> lifeTimeObject;
    // The location whose goods it shows: a new hero of another location refills it.
    std::string shownLocation_;
};

}  // namespace vm
