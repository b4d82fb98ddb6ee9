/*
 * Computes the push between objects and the score for breaking one.
 */
#include "core/GameTypes.h"

namespace vm {

Vector3 PushForce(const Vector3& from, const Vector3& to, float strength) {
    const Vector3 d = to - from;
    const float length = glm::length(d);
    if (length <= 1e-5f) {
        return Vector3(0);
    }
    const Vector3 unit = d / length;
    // Height difference weakens the push: an offset of (3, 4, 0) with strength 10 gives (6, 0, 0).
    return Vector3(unit.x * strength, 0, unit.z * strength);
}

int ScoreOfBrokenObject(int scoreToAdd, float addPowerScoreRatio) {
    return RoundHalfToEven(static_cast<float>(scoreToAdd) * addPowerScoreRatio);
}

}  // namespace vm
