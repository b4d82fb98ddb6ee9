/*
 * Takes a cart from loose, to riding on the object tagged GrandMa, to knocked off.
 * OnCollisionEnter makes the first step by parenting the cart and turning its body kinematic;
 * BrokeFoodCart makes the second by detaching it and handing the body back to physics. Neither
 * flag is cleared here, so a cart is joined at most once and not after a break. Apart from that,
 * Update refills the goods when the current location's name differs from the one last shown.
 */
#include "world/FoodCartController.h"

#include "actors/GrandMaController.h"
#include "scoring/CharacterManager.h"
#include "world/LifeTimeGameObject.h"

namespace vm {

namespace {
constexpr float kFlingOff = 10.0f;
// A knocked-off cart without a lifetime of its own lies this long before it goes.
constexpr float kBrokenCartSeconds = 3.0f;
}  // namespace

VM_REFLECT(FoodCartController) {
    b.State("isConnectedToGrandMa", &Self::isConnectedToGrandMa);
    b.State("isBroken", &Self::isBroken);
    b.State("lifeTimeObject", &Self::lifeTimeObject);
    b.Operation("ShowFoodcartContent", &Self::ShowFoodcartContent);
    b.Operation("BrokeFoodCart", &Self::BrokeFoodCart);
}

void FoodCartController::Awake() {
    lifeTimeObject = GetComponent<LifeTimeGameObject>();
}

void FoodCartController::Start() {
    ShowFoodcartContent();
}

void FoodCartController::Update() {
    const CharacterManager* cm = CharacterManager::instance();
    if (cm && cm->CurrentLocationName != shownLocation_) {
        ShowFoodcartContent();
    }
}

void FoodCartController::ShowFoodcartContent() {
    const CharacterManager* cm = CharacterManager::instance();
    const std::string location = cm ? cm->CurrentLocationName : std::string("Basic");
    // Stored before the lookup, so a cart without a "Locations" child is not searched again every
    // frame.
    shownLocation_ = location;
    Transform* locations = transform().Find("Locations");
    if (!locations) {
        return;
    }
    for (Transform* child : locations->children()) {
        // The match is by exact name: a location with no child of that name leaves the cart empty.
        child->gameObject().SetActive(child->gameObject().name() == location);
    }
}

void FoodCartController::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (!other || !other->CompareTag(Tags::GrandMa) || isConnectedToGrandMa || isBroken) {
        return;
    }
    isConnectedToGrandMa = true;
    transform().SetParent(&other->transform());
    if (GrandMaController* her = other->GetComponent<GrandMaController>()) {
        her->AddFoodCart(&gameObject());
    }
    if (Rigidbody* body = GetComponent<Rigidbody>()) {
        body->freezeRotationX = true;
        body->freezeRotationZ = true;
        // A kinematic body follows its parent instead of being pushed about by contacts and
        // gravity.
        body->isKinematic = true;
    }
}

void FoodCartController::BrokeFoodCart(MoveDirection, Vector3 pVectorToImpact) {
    isBroken = true;
    // Enabling the component starts its countdown; a cart without one is destroyed after a fixed
    // delay instead.
    if (LifeTimeGameObject* life = lifeTimeObject.get()) {
        life->setEnabled(true);
    } else {
        gameObject().scene().Destroy(&gameObject(), kBrokenCartSeconds);
    }
    transform().SetParent(nullptr);
    if (Rigidbody* body = GetComponent<Rigidbody>()) {
        // Forces do not move a kinematic body, so this comes before the impulse. An impact vector
        // of length 2 gives an impulse of 20.
        body->isKinematic = false;
        body->AddForce(pVectorToImpact * kFlingOff, ForceMode::Impulse);
    }
}

void FoodCartController::OnDisable() {
    // Its lifetime switches a knocked-off cart off at the end of the fade; it is not coming
    // back, so it goes instead of piling up at the scene root.
    if (isBroken) {
        gameObject().scene().Destroy(&gameObject(), 0.0f);
    }
}

}  // namespace vm
