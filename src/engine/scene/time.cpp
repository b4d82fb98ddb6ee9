// The frame clock: scaled and unscaled frame and game time, advanced once a frame by the scene.
#include <algorithm>

#include "platform/scene.h"
#include "platform/time.h"

namespace vm {

namespace {
// Keeps one global clock with a scaled and an unscaled track, both moved on by BeginFrame and read
// through the getters. Totals are doubles, so that small steps are not lost in a long run, and are
// narrowed to float only when read.
struct TimeState {
    float delta = 0, unscaledDelta = 0, scale = 1;
    double time = 0, unscaledTime = 0;
    int64_t frame = 0;
    int targetFrameRate = 60;
};
TimeState gTime;
}  // namespace

float Time::deltaTime() {
    return gTime.delta;
}
float Time::unscaledDeltaTime() {
    return gTime.unscaledDelta;
}
float Time::time() {
    return static_cast<float>(gTime.time);
}
float Time::unscaledTime() {
    return static_cast<float>(gTime.unscaledTime);
}
float Time::timeScale() {
    return gTime.scale;
}
void Time::setTimeScale(float scale) {
    // A negative scale becomes 0, which stops scaled time while unscaled time runs on.
    gTime.scale = std::max(0.0f, scale);
}
float Time::fixedDeltaTime() {
    return Scene::kFixedDeltaTime;
}
int64_t Time::frameCount() {
    return gTime.frame;
}
int Time::targetFrameRate() {
    return gTime.targetFrameRate;
}
void Time::setTargetFrameRate(int fps) {
    gTime.targetFrameRate = fps;
}

void Time::BeginFrame(float unscaledDelta) {
    ++gTime.frame;
    gTime.unscaledDelta = unscaledDelta;
    // Uses the scale set by now; a change made later in the frame counts from the next one. A 0.02
    // step at scale 0.5 gives 0.01.
    gTime.delta = unscaledDelta * gTime.scale;
    gTime.unscaledTime += unscaledDelta;
    gTime.time += gTime.delta;
}

void Time::Reset() {
    gTime = TimeState{};
}

}  // namespace vm
