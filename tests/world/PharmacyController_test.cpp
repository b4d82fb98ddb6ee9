/*
 * Checks the pharmacy sign's alternating crosses and the zones inside a pharmacy and a shop. The
 * zones are entered by calling their trigger handlers directly, and their effect is read from the
 * cart and the difficulty clock.
 */
#include "world/PharmacyController.h"

#include <gtest/gtest.h>

#include "flow/DifficultyController.h"
#include "hero_objects_world.h"
#include "world/FoodCartController.h"
#include "world/InsidePharmacyController.h"
#include "world/InsideShopController.h"

namespace vm {
namespace {

// Reaches the protected handler by naming it through a derived type, as the shop's struct below
// does.
struct PharmacyZoneHooks : InsidePharmacyController {
    static void Enter(InsidePharmacyController& z, Collider& other) {
        (z.*(&PharmacyZoneHooks::OnTriggerEnter))(other);
    }
};
struct ShopZoneHooks : InsideShopController {
    static void Enter(InsideShopController& z, Collider& other) {
        (z.*(&ShopZoneHooks::OnTriggerEnter))(other);
    }
};

TEST(Pharmacy, TheCrossFlashesGreenAndRedEverySecond) {
    test::DressingWorld w;
    GameObject& sign = w.scene.CreateObject("Sign");
    // Kept inactive until both crosses are assigned, so the controller does not become active
    // without them.
    sign.SetActive(false);
    GameObject& green = w.scene.CreateObject("Green", &sign.transform());
    GameObject& red = w.scene.CreateObject("Red", &sign.transform());
    auto* pharmacy = sign.AddComponent<PharmacyController>();
    pharmacy->objectGreenCross = &green;
    pharmacy->objectRedCross = &red;
    sign.SetActive(true);
    w.Frame();
    EXPECT_TRUE(green.activeSelf());
    EXPECT_FALSE(red.activeSelf());
    // Moves the checks to 0.5, 1.5, 2.5 and 3.5 s, half a second from each swap, so small timing
    // differences cannot flip a result. Green is expected at the even steps and red at the odd
    // ones.
    w.Seconds(0.5f);  // looked at between the swaps
    for (int second = 0; second < 4; ++second) {
        const bool greenShown = second % 2 == 0;
        EXPECT_EQ(green.activeSelf(), greenShown) << second;
        EXPECT_NE(red.activeSelf(), green.activeSelf()) << second;
        w.Seconds(1.0f);
    }
}

TEST(Pharmacy, ItsZoneHandsTheGrandmaHerCartAndAShopRaisesTheDifficultyForAnyone) {
    test::DressingWorld w;
    test::Play(w);
    w.Seconds(1.0f);
    w.characters->CurrentLocationName = "Christmas";
    GameObject& zone = w.scene.CreateObject("Inside");
    auto* inside = zone.AddComponent<InsidePharmacyController>();
    auto* shop = zone.AddComponent<InsideShopController>();
    GameObject& cart = w.scene.CreateObject("PharmacyCart");
    cart.SetActive(false);
    cart.AddComponent<FoodCartController>();
    GameObject& locations = w.scene.CreateObject("Locations", &cart.transform());
    GameObject& basic = w.scene.CreateObject("Basic", &locations.transform());
    GameObject& xmas = w.scene.CreateObject("Christmas", &locations.transform());
    inside->PharmacyCart = &cart;
    w.Frame();

    GameObject& stone = w.scene.CreateObject("Stone");
    Collider& stoneBox = *stone.AddComponent<BoxCollider>();
    PharmacyZoneHooks::Enter(*inside, stoneBox);
    EXPECT_FALSE(cart.activeSelf());
    // About one second has been played, so a value under 2 shows that the stone did not raise the
    // clock.
    EXPECT_LT(w.difficulty->secondsPassedForDifficulty, 2.0f);
    PharmacyZoneHooks::Enter(*inside, *w.grandMa->GetComponent<Collider>());
    EXPECT_TRUE(cart.activeSelf());
    // No frame runs after the zone is entered, so the goods must already match the location when
    // the cart is activated.
    EXPECT_TRUE(xmas.activeSelf());
    EXPECT_FALSE(basic.activeSelf());
    EXPECT_FLOAT_EQ(w.difficulty->secondsPassedForDifficulty, 250.0f);

    w.Seconds(1.0f);
    ShopZoneHooks::Enter(*shop, stoneBox);  // no cart on it, and still
    // The zone sets the clock to 250 and does not add to it: a second addition would give at least
    // 500.
    EXPECT_FLOAT_EQ(w.difficulty->secondsPassedForDifficulty, 250.0f);
}

}  // namespace
}  // namespace vm
