/*
 * Makes the difficulty call for any collider that enters, as no tag is checked; goods are
 * refreshed only if the collider's own object carries the cart component.
 */
#include "world/InsideShopController.h"

#include "flow/DifficultyController.h"
#include "world/FoodCartController.h"

namespace vm {

VM_REFLECT(InsideShopController) {}

void InsideShopController::OnTriggerEnter(Collider& other) {
    if (FoodCartController* cart = other.gameObject().GetComponent<FoodCartController>()) {
        cart->ShowFoodcartContent();
    }
    if (DifficultyController* difficulty = DifficultyController::instance()) {
        difficulty->SetDifficultyByExtraPlatform();
    }
}

}  // namespace vm
