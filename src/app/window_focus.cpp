#include "app/window_focus.h"

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vm {

namespace {

// Calls a registered operation without arguments on the single active instance of a type;
// false when the type, the instance or the operation is missing.
bool CallOperation(Scene& scene, const char* typeName, const char* operation) {
    const TypeInfo* type = TypeRegistry::Find(typeName);
    Component* target = type ? scene.FindObjectOfType(*type) : nullptr;
    const OperationInfo* op = type ? type->FindOperation(operation) : nullptr;
    if (!target || !op || op->arity != 0) {
        return false;
    }
    struct NoReferences final : LoadContext {
        Object* ResolveReference(const std::string&, const TypeInfo*, std::string& e) override {
            e = "no references here";
            return nullptr;
        }
        void Defer(std::function<bool(std::string&)>) override {}
    } ctx;
    Json result;
    std::string error;
    if (!op->invoke(*target, {}, ctx, result, error)) {
        Log::Error(std::string("focus: ") + typeName + "." + operation + ": " + error);
        return false;
    }
    return true;
}

bool RunInProgress(Scene& scene) {
    const TypeInfo* type = TypeRegistry::Find("GameManager");
    const Component* manager = type ? scene.FindObjectOfType(*type) : nullptr;
    const PropertyInfo* state = type ? type->FindProperty("GameState") : nullptr;
    return manager && state && state->get(*manager) == Json("Playing");
}

}  // namespace

void HandleWindowFocus(Scene& scene, bool focused) {
    AudioListener::setPause(!focused);
    if (focused || !RunInProgress(scene)) {
        return;
    }
    // The pause button's own path (panel and all), else the bare pause.
    if (!CallOperation(scene, "UIManager", "ActivateGamePause")) {
        CallOperation(scene, "GameManager", "PauseGame");
    }
}

}  // namespace vm
