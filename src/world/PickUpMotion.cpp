/*
 * Steps a transform along for its caller and keeps no state here: PopUpStep remembers its phase
 * only in the caller's direction, which is +1 for a new pop-up.
 */
#include "world/PickUpMotion.h"

#include <algorithm>
#include <string>

#include "core/LocationContent.h"
#include "scoring/CharacterManager.h"

namespace vm {

void SpinAboutWorldUp(Transform& t, float degrees) {
    t.Rotate(Vector3(0, 1, 0), degrees, Space::World);
}

bool PopUpStep(Transform& t, int& direction, float maxHeight, float stayHeight, float speed,
               float dt) {
    Vector3 p = t.position();
    if (direction > 0) {
        if (p.y < maxHeight) {
            // From 1.9 at speed 3 for 0.1 seconds the sum is 2.2, cut to a maxHeight of 2.
            p.y = std::min(maxHeight, p.y + speed * dt);
            t.setPosition(p);
        } else {
            // This call only turns round; the descent begins with the next one.
            direction = -1;
        }
        return true;
    }
    if (p.y > stayHeight) {
        p.y = std::max(stayHeight, p.y - speed * dt);
        t.setPosition(p);
        return true;
    }
    // Ready for another pop-up, so a caller that keeps stepping after false would start one.
    direction = 1;
    return false;
}

void ShowPickUpLocationLook(Transform& root) {
    const CharacterManager* characters = CharacterManager::instance();
    ShowLocationChildren(root,
                         characters ? characters->CurrentLocationName
                                    : std::string(CharacterManager::kDefaultLocation),
                         {});
}

}  // namespace vm
