#pragma once
// The motion coins and boosters share: a spin about the world vertical, and the pop-up out of
// whatever dropped them (up to a height, then down to where they lie), and the location look
// they show.

#include "platform/scene.h"

namespace vm {

// Turns `t` about the world vertical by `degrees`.
void SpinAboutWorldUp(Transform& t, float degrees);

// One step of the pop-up at `speed` world units a second for `dt` seconds. Rising (+1): up toward
// `maxHeight`, turning down once there; settling (-1): down toward `stayHeight`, turning back to
// +1 once there. A step never passes the height it heads for, so the pick-up comes to rest
// exactly at `stayHeight`. Only the world height changes. False once the pop-up is over.
bool PopUpStep(Transform& t, int& direction, float maxHeight, float stayHeight, float speed,
               float dt);

// Shows the child of "Locations" named like the current location (a pick-up is dressed for the
// location it was made in).
void ShowPickUpLocationLook(Transform& root);

}  // namespace vm
