/*
 * Turns an object about its own axis on each Update, by speed times frame time, and sums the
 * signed steps, so a negative speed lowers the total.
 */
#include "platform/spinner.h"

#include "platform/time.h"

namespace vm {

VM_REFLECT(Spinner) {
    b.Field("axis", &Self::axis);
    b.Field("degreesPerSecond", &Self::degreesPerSecond);
    b.Field("unscaledTime", &Self::unscaledTime);
    b.Operation("SetSpeed", &Self::SetSpeed);
    b.Operation("Reverse", &Self::Reverse);
    b.Property("turnedDegrees", &Self::turnedDegrees);
}

void Spinner::Update() {
    const float step =
        degreesPerSecond * (unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
    transform().Rotate(axis, step, Space::Self);
    turned_ += step;
}

}  // namespace vm
