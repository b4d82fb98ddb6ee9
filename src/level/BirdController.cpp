/*
 * Animates a bird that idles on the spot until the player touches it, then flies off and is
 * destroyed. While idle, Update alternates a random rest with a random action: a hop with a
 * quarter turn, a series of wing flaps, or both. StartJump and StartWaveWings set up a movement,
 * and their Advance counterparts play it frame by frame until its flag clears. StartFlyAway is
 * one-way: it stops the choice of new idle actions, restarts the wings at a faster beat and begins
 * the countdown to removal.
 */
#include "level/BirdController.h"

#include "core/GameTypes.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/time.h"

namespace vm {

VM_REFLECT(BirdController) {
    b.Field("leftWingObject", &Self::leftWingObject);
    b.Field("rightWingObject", &Self::rightWingObject);
    b.Field("birdModel", &Self::birdModel);
    b.Field("currentSpeedFly", &Self::currentSpeedFly);
    b.State("isJumpRotation", &Self::isJumpRotation);
    b.State("rotationTime", &Self::rotationTime);
    b.State("pastRotationTime", &Self::pastRotationTime);
    b.State("jumpHeight", &Self::jumpHeight);
    b.State("endJumpCoordY", &Self::endJumpCoordY);
    b.State("startJumpCoordY", &Self::startJumpCoordY);
    b.State("startJumpRotation", &Self::startJumpRotation);
    b.State("endJumpRotation", &Self::endJumpRotation);
    b.State("isWaveWings", &Self::isWaveWings);
    b.State("waveWingsTime", &Self::waveWingsTime);
    b.State("pastWaveWingsTime", &Self::pastWaveWingsTime);
    b.State("lastSpeedWaveWings", &Self::lastSpeedWaveWings);
    b.State("lastWaveAngle", &Self::lastWaveAngle);
    b.State("startLeftWingWaveRotation", &Self::startLeftWingWaveRotation);
    b.State("endLeftWingWaveRotation", &Self::endLeftWingWaveRotation);
    b.State("startRightWingWaveRotation", &Self::startRightWingWaveRotation);
    b.State("endRightWingWaveRotation", &Self::endRightWingWaveRotation);
    b.State("CountWingWaveRemain", &Self::CountWingWaveRemain);
    b.State("indexLastAcion", &Self::indexLastAcion);
    b.State("timeRemainToIdle", &Self::timeRemainToIdle);
    b.State("isFlyAway", &Self::isFlyAway);
    b.State("speedFly", &Self::speedFly);
    b.State("accelerationFly", &Self::accelerationFly);
    b.State("directionFly", &Self::directionFly);
    b.State("timeForRemoveInFly", &Self::timeForRemoveInFly);
    b.State("remainingTimeForRemoveInFly", &Self::remainingTimeForRemoveInFly);
    b.Operation("StartFlyAway", &Self::StartFlyAway);
}

namespace {

// Normalised linear interpolation along the shorter way, the parameter clamped to [0, 1].
Quaternion Nlerp(const Quaternion& a, Quaternion b, float t) {
    t = Clamp01(t);
    // A quaternion and its negative are the same rotation; flipping one when the dot product is
    // negative keeps the blend from going the long way round.
    if (glm::dot(a, b) < 0.0f) {
        b = -b;
    }
    return glm::normalize(a * (1.0f - t) + b * t);
}

float HopTurn() {
    return Random::value() < 0.5f ? -90.0f : 90.0f;
}

}  // namespace

void BirdController::Awake() {
    // The wings are at rest as the bird was built. Reading them at each flap would leave the
    // take-off, which may come before any flap, with no rest pose to put them back to.
    if (GameObject* left = leftWingObject.get()) {
        startLeftWingWaveRotation = left->transform().localRotation();
        endLeftWingWaveRotation = startLeftWingWaveRotation;
    }
    if (GameObject* right = rightWingObject.get()) {
        startRightWingWaveRotation = right->transform().localRotation();
        endRightWingWaveRotation = startRightWingWaveRotation;
    }
}

void BirdController::Update() {
    const float dt = Time::deltaTime();
    if (!isFlyAway) {
        // An action is over when both its hop and its flaps have ended. Index 0 means resting, and
        // the new rest lasts between 0.5 and 2 seconds.
        if (indexLastAcion > 0 && !isJumpRotation && !isWaveWings) {
            indexLastAcion = 0;
            timeRemainToIdle = Random::Range(0.5f, 2.0f);
        }
        if (timeRemainToIdle >= 0) {
            // The rest has to go below zero before the other branch is reached, so the next action
            // starts on the following frame.
            timeRemainToIdle -= dt;
        } else if (indexLastAcion == 0) {
            timeRemainToIdle = 0;
            indexLastAcion = Random::Range(1, 4);
            // Action 3 is a hop with flaps. One flap plays at once and one remains, about 1 second
            // in all, so the wings finish after a hop of at most 0.5 seconds and decide when the
            // rest begins.
            if (indexLastAcion == 3) {
                StartJump(HopTurn());
                CountWingWaveRemain = 1;
                StartWaveWings(0.5f, 45.0f);
            } else if (indexLastAcion == 2) {
                // StartWaveWings plays the first flap itself, hence the minus one: a draw of 3
                // leaves 2 remaining and gives three flaps, about 1.5 seconds.
                CountWingWaveRemain = Random::Range(2, 5) - 1;
                StartWaveWings(0.5f, 45.0f);
            } else {
                StartJump(HopTurn());
            }
        }
    }
    // Run after the choice above, so a movement begun this frame also takes its first step in it.
    // A hop under way at take-off is still played to its end.
    if (isJumpRotation) {
        AdvanceJump(dt);
    }
    if (isWaveWings) {
        AdvanceWaveWings(dt);
    }
    if (isFlyAway) {
        // directionFly is in the bird's own axes, so the heading follows the way its hops have
        // turned it. The step uses the speed from before this frame's acceleration.
        transform().Translate(directionFly * currentSpeedFly * dt, Space::Self);
        currentSpeedFly += accelerationFly * dt;
        remainingTimeForRemoveInFly -= dt;
        if (remainingTimeForRemoveInFly <= 0) {
            gameObject().scene().Destroy(&gameObject());
        }
    }
}

void BirdController::StartJump(float angle) {
    Transform& t = transform();
    startJumpRotation = t.rotation();
    // The turn is added to the current rotation, so hops accumulate: two of 90 degrees leave the
    // bird facing backwards.
    endJumpRotation = startJumpRotation * glm::angleAxis(angle * kDegToRad, Vector3(0, 1, 0));
    // At least 0.2 seconds, which keeps the divisions in AdvanceJump away from zero.
    rotationTime = Random::Range(0.2f, 0.5f);
    pastRotationTime = 0;
    startJumpCoordY = t.position().y;
    endJumpCoordY = startJumpCoordY + jumpHeight;
    isJumpRotation = true;
}

void BirdController::AdvanceJump(float dt) {
    Transform& t = transform();
    pastRotationTime += dt;
    t.setRotation(Nlerp(startJumpRotation, endJumpRotation, pastRotationTime / rotationTime));
    // The turn runs over the whole hop while the height rises in the first half and falls in the
    // second. With a rotationTime of 0.4, the bird is halfway up at 0.1 seconds, at the top at 0.2
    // and halfway down at 0.3.
    const float half = rotationTime / 2;
    Vector3 p = t.position();
    p.y = pastRotationTime < half
              ? Lerp(startJumpCoordY, endJumpCoordY, pastRotationTime / half)
              : Lerp(endJumpCoordY, startJumpCoordY, (pastRotationTime - half) / half);
    t.setPosition(p);
    if (pastRotationTime >= rotationTime) {
        isJumpRotation = false;
    }
}

void BirdController::StartWaveWings(float duration, float angle) {
    isWaveWings = true;
    waveWingsTime = duration;
    pastWaveWingsTime = 0;
    // Holds the duration in seconds; it is kept with the angle so that AdvanceWaveWings can repeat
    // the same flap.
    lastSpeedWaveWings = duration;
    lastWaveAngle = angle;
    const float radians = angle * kDegToRad;
    // Raised poses are built from the rest poses read in Awake, not from where the wings are now,
    // so repeated flaps do not drift. The opposite axes mirror the two wings.
    endLeftWingWaveRotation =
        startLeftWingWaveRotation * glm::angleAxis(radians, Vector3(0, 0, -1));
    endRightWingWaveRotation =
        startRightWingWaveRotation * glm::angleAxis(radians, Vector3(0, 0, 1));
}

void BirdController::AdvanceWaveWings(float dt) {
    pastWaveWingsTime += dt;
    const float half = waveWingsTime / 2;
    const bool rising = pastWaveWingsTime < half;
    // Runs from 0 to 1 in each half. In a 0.5 second flap, 0.125 seconds is halfway up and 0.375
    // halfway down; on the last frame it reaches 1 or more, which Nlerp clamps to the exact rest
    // pose.
    const float t = rising ? pastWaveWingsTime / half : (pastWaveWingsTime - half) / half;
    auto pose = [&](const Ref<GameObject>& wing, const Quaternion& rest, const Quaternion& raised) {
        if (GameObject* w = wing.get()) {
            w->transform().setLocalRotation(rising ? Nlerp(rest, raised, t)
                                                   : Nlerp(raised, rest, t));
        }
    };
    pose(leftWingObject, startLeftWingWaveRotation, endLeftWingWaveRotation);
    pose(rightWingObject, startRightWingWaveRotation, endRightWingWaveRotation);
    if (pastWaveWingsTime >= waveWingsTime) {
        isWaveWings = false;
        if (CountWingWaveRemain > 0) {
            --CountWingWaveRemain;
            StartWaveWings(lastSpeedWaveWings, lastWaveAngle);
        }
    }
}

void BirdController::StopWaveWings() {
    if (GameObject* left = leftWingObject.get()) {
        left->transform().setLocalRotation(startLeftWingWaveRotation);
    }
    if (GameObject* right = rightWingObject.get()) {
        right->transform().setLocalRotation(startRightWingWaveRotation);
    }
    // With the flag down AdvanceWaveWings is not called, so the zero duration set next is not
    // divided by. The remaining count is left to the caller.
    isWaveWings = false;
    waveWingsTime = 0;
    pastWaveWingsTime = 0;
}

void BirdController::StartFlyAway() {
    // A second touch would otherwise restart the countdown, reset the speed and tilt the model by
    // another 30 degrees.
    if (isFlyAway) {
        return;
    }
    isFlyAway = true;
    remainingTimeForRemoveInFly = timeForRemoveInFly;
    currentSpeedFly = speedFly;
    if (GameObject* model = birdModel.get()) {
        model->transform().Rotate(Vector3(1, 0, 0), 30.0f, Space::Self);
    }
    StopWaveWings();
    // With the flap started next this makes 201 flaps of 0.2 seconds, about 40 seconds of beating,
    // which covers the flight as long as timeForRemoveInFly is shorter.
    CountWingWaveRemain = 200;
    StartWaveWings(0.2f, 90.0f);
}

void BirdController::OnTriggerEnter(Collider& other) {
    if (other.gameObject().CompareTag(Tags::Player)) {
        StartFlyAway();
    }
}

}  // namespace vm
