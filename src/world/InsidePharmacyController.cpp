/*
 * Switches the cart on and refills it each time the GrandMa tag enters, and makes the difficulty
 * call even when no cart is set.
 */
#include "world/InsidePharmacyController.h"

#include "core/GameTypes.h"
#include "flow/DifficultyController.h"
#include "world/FoodCartController.h"

namespace vm {

VM_REFLECT(InsidePharmacyController) {
    b.Field("PharmacyCart", &Self::PharmacyCart);
}

void InsidePharmacyController::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag(Tags::GrandMa)) {
        return;
    }
    if (GameObject* cart = PharmacyCart.get()) {
        cart->SetActive(true);
        if (FoodCartController* food = cart->GetComponent<FoodCartController>()) {
            // Fills the cart at once instead of waiting for its own Start.
            food->ShowFoodcartContent();
        }
    }
    if (DifficultyController* difficulty = DifficultyController::instance()) {
        difficulty->SetDifficultyByExtraPlatform();
    }
}

}  // namespace vm
