/*
 * Searches the scene after each frame for a position, rotation or scale that is NaN or infinite,
 * and asks the run to end at the first one. A setup adds the check when the option is on;
 * OnFrameEnd then calls FindBadTransform, which walks the roots and after them the templates. At
 * every level of the walk an empty string means nothing was found, and a filled one is passed
 * straight up to the log.
 */
#include "app/transform_check.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/game_app.h"
#include "platform/log.h"
#include "platform/time.h"

namespace vm {

namespace {

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

std::string PathOf(const GameObject& go) {
    std::string path;
    // Walks from the object up to its root, putting each name in front: "/wheel" first, then
    // "/car/wheel".
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        path = "/" + t->gameObject().name() + path;
    }
    return path;
}

std::string Show(const char* what, float x, float y, float z) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (%g, %g, %g)", what, static_cast<double>(x),
                  static_cast<double>(y), static_cast<double>(z));
    return text;
}

// What is wrong with one object's transform, or empty.
std::string Check(const GameObject& go) {
    const Transform& t = go.transform();
    // Local values are tested, so the report names the object that holds the bad number and not a
    // child that merely inherits it. Position, rotation and scale are tried in that order, and the
    // first bad one is reported.
    if (!Finite(t.localPosition())) {
        const Vector3& p = t.localPosition();
        return Show("position", p.x, p.y, p.z);
    }
    if (!Finite(t.localRotation())) {
        const Quaternion& q = t.localRotation();
        // Show takes three numbers, so w is added behind them, as in "rotation (nan, 0, 0) w
        // 1.000000".
        return Show("rotation", q.x, q.y, q.z) + " w " + std::to_string(q.w);
    }
    if (!Finite(t.localScale())) {
        const Vector3& s = t.localScale();
        return Show("scale", s.x, s.y, s.z);
    }
    return {};
}

// Depth first through one hierarchy, inactive objects too.
std::string FirstBadIn(const GameObject& go) {
    // The parent is tested before its children, so the highest bad object on a branch is the one
    // named.
    if (std::string bad = Check(go); !bad.empty()) {
        return PathOf(go) + ": " + bad;
    }
    for (const Transform* child : go.transform().children()) {
        if (std::string bad = FirstBadIn(child->gameObject()); !bad.empty()) {
            return bad;
        }
    }
    return {};
}

std::string FirstBad(const std::vector<GameObject*>& roots) {
    for (const GameObject* root : roots) {
        // Empty entries in the list are skipped.
        if (root) {
            if (std::string bad = FirstBadIn(*root); !bad.empty()) {
                return bad;
            }
        }
    }
    return {};
}

}  // namespace

std::string TransformCheck::FindBadTransform(const Scene& scene) {
    std::string bad = FirstBad(scene.roots());
    // Templates are searched only when the roots have nothing to report.
    return bad.empty() ? FirstBad(scene.templates()) : bad;
}

void TransformCheck::OnFrameEnd() {
    // Reports once. Frames can still follow the quit request, because a script is not cut short by
    // it, and the same object would be logged again each time.
    if (failed_) {
        return;
    }
    if (const std::string bad = FindBadTransform(scene_); !bad.empty()) {
        failed_ = true;
        Log::Alert("vantry-mobbel: transform not finite at frame " +
                   std::to_string(Time::frameCount()) + ": " + bad);
        app_.RequestQuit(kExitStatus);
    }
}

namespace {

const bool kRegistered = [] {
    GameApp::AddSetup([](GameApp& app, std::string&) {
        // Without the option nothing is added, so an ordinary run does not pay for the walk.
        if (!app.options().checkTransforms) {
            return true;
        }
        auto check = std::make_shared<TransformCheck>(app, app.scene());
        app.scene().AddSystem(check.get());
        GameApp* appPtr = &app;
        // The captured pointer owns the check until the run ends, as the scene was given only a
        // bare one.
        app.OnShutdown([appPtr, check] { appPtr->scene().RemoveSystem(check.get()); });
        return true;
    });
    return true;
}();

}  // namespace
}  // namespace vm
