#include "world/FoodCartController.h"

#include <gtest/gtest.h>

#include "hero_objects_world.h"
#include "world/LifeTimeGameObject.h"

namespace vm {
namespace {

using test::SpawnCar;
using test::TrafficWorld;
using test::Vehicle;

// A cart as the content builds one: a dynamic body that keeps its height, a solid box, goods
// per location and a disabled lifetime.
GameObject& MakeCart(Scene& scene, const Vector3& at) {
    GameObject& cart = scene.CreateObject("FoodCart");
    cart.SetActive(false);
    cart.setTag("FoodCart");
    cart.transform().setPosition(at);
    auto* rb = cart.AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->freezePositionY = true;
    rb->drag = 2.5f;
    auto* box = cart.AddComponent<BoxCollider>();
    box->center = Vector3(0, 0.5f, 0);
    box->size = Vector3(1, 1, 0.8f);
    cart.AddComponent<FoodCartController>();
    auto* life = cart.AddComponent<LifeTimeGameObject>();
    life->setEnabled(false);
    life->colliders = {Ref<Collider>(box)};
    GameObject& locations = scene.CreateObject("Locations", &cart.transform());
    for (const char* name : {"Basic", "Christmas"}) {
        scene.CreateObject(name, &locations.transform());
    }
    cart.SetActive(true);
    return cart;
}

TEST(FoodCart, TheGrandmaTakesItAlongAndItTakesOneHitForHerThenGoes) {
    TrafficWorld w;
    GameObject& her = w.grandMa->gameObject();
    her.transform().setPosition(Vector3(0, 0, 0));
    her.transform().setEulerAngles(Vector3(0, 90, 0));
    Ref<GameObject> cart(&MakeCart(w.scene, Vector3(1.3f, 0, 0)));
    FoodCartController* food = cart->GetComponent<FoodCartController>();
    test::Play(w);
    w.Seconds(1.0f);
    ASSERT_TRUE(food->connectedToGrandMa());
    EXPECT_EQ(cart->transform().parent(), &her.transform());
    EXPECT_TRUE(w.grandMa->haveFoodCart);
    EXPECT_TRUE(cart->GetComponent<Rigidbody>()->isKinematic);
    // She pushes it ahead of her from then on.
    const float gap = cart->transform().position().x - her.transform().position().x;
    w.Seconds(1.0f);
    EXPECT_NEAR(cart->transform().position().x - her.transform().position().x, gap, 1e-3);
    EXPECT_GT(her.transform().position().x, 1.0f);

    // A car from the right runs into the cart: the cart flies off, she walks on.
    const Vector3 at = cart->transform().position();
    Vehicle car =
        SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, Vector3(at.x + 0.6f, 0, -8));
    w.Seconds(1.0f);
    EXPECT_TRUE(food->broken());
    EXPECT_EQ(cart->transform().parent(), nullptr);
    EXPECT_FALSE(w.grandMa->isDead);
    EXPECT_FALSE(w.grandMa->haveFoodCart);
    EXPECT_TRUE(car.car->isBroken);
    EXPECT_GT(cart->transform().position().z, 1.0f);  // flung away from the car
    EXPECT_TRUE(cart->GetComponent<LifeTimeGameObject>()->enabled());

    // After its fade it is gone for good, not lying switched off at the root.
    w.Seconds(1.8f);
    EXPECT_TRUE(cart);
    w.Seconds(1.5f);
    EXPECT_FALSE(cart);
}

TEST(FoodCart, ShowsOnlyTheGoodsOfTheCurrentLocation) {
    TrafficWorld w;
    GameObject& cart = MakeCart(w.scene, Vector3(5, 0, 5));
    w.Frame();
    Transform* locations = cart.transform().Find("Locations");
    EXPECT_TRUE(locations->Find("Basic")->gameObject().activeSelf());
    EXPECT_FALSE(locations->Find("Christmas")->gameObject().activeSelf());
    // A hero of another location refills it.
    w.characters->CurrentLocationName = "Christmas";
    w.Frame();
    EXPECT_FALSE(locations->Find("Basic")->gameObject().activeSelf());
    EXPECT_TRUE(locations->Find("Christmas")->gameObject().activeSelf());
}

}  // namespace
}  // namespace vm
