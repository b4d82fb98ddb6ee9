#include "world/ResetableObjectsController.h"

#include <algorithm>
#include <string>

#include "platform/log.h"

namespace vm {

VM_REFLECT(ResetableObjectsController) {
    b.Field("sourceObjectsList", &Self::sourceObjectsList);
    b.State("cloneObjectsList", &Self::cloneObjectsList);
    b.Operation("ResetObjects", &Self::ResetObjects);
}

void ResetableObjectsController::Start() {
    TakePristineCopies();
}

Transform& ResetableObjectsController::CopiesHolder() {
    if (GameObject* holder = copiesHolder.get()) {
        return holder->transform();
    }
    // Copies are made inside a switched-off object, so that nothing in them wakes up (no
    // created or enabled hook runs) before a copy is put in place.
    GameObject& holder = gameObject().scene().CreateObject(kCopiesName, &transform());
    holder.SetActive(false);
    copiesHolder = &holder;
    return holder.transform();
}

void ResetableObjectsController::TakePristineCopies() {
    if (copiesTaken) {
        return;
    }
    copiesTaken = true;
    Scene& scene = gameObject().scene();
    // A copy of this object (made by another controller, say) comes with the copies of the
    // original; they are stale and would be restored as extra objects.
    const std::vector<Transform*> children = transform().children();
    for (Transform* child : children) {
        if (child->gameObject().name() == kCopiesName) {
            scene.Destroy(&child->gameObject());
        }
    }
    for (Transform* child : transform().children()) {
        const bool listed =
            std::any_of(sourceObjectsList.begin(), sourceObjectsList.end(),
                        [&](const Ref<GameObject>& s) { return s.get() == &child->gameObject(); });
        if (!listed) {
            sourceObjectsList.emplace_back(&child->gameObject());
        }
    }
    // An object listed twice would be replaced twice, the first replacement thrown away again.
    for (size_t i = 0; i < sourceObjectsList.size(); ++i) {
        GameObject* s = sourceObjectsList[i].get();
        if (!s) {
            continue;
        }
        for (size_t j = i + 1; j < sourceObjectsList.size(); ++j) {
            if (sourceObjectsList[j].get() == s) {
                sourceObjectsList[j].reset();
            }
        }
        // Throwing away an object that holds this controller would throw the controller away.
        if (s == &gameObject() || transform().IsChildOf(&s->transform())) {
            Log::Error("ResetableObjectsController: " + s->name() +
                       " holds the controller that restores it and is left as it is");
            sourceObjectsList[i].reset();
        }
    }
    cloneObjectsList.assign(sourceObjectsList.size(), Ref<GameObject>());
    homeParents.assign(sourceObjectsList.size(), Ref<Transform>());
    Transform& holder = CopiesHolder();
    for (size_t i = 0; i < sourceObjectsList.size(); ++i) {
        GameObject* source = sourceObjectsList[i].get();
        if (!source) {
            continue;
        }
        GameObject& copy = scene.Instantiate(*source, &holder);
        copy.SetActive(false);
        cloneObjectsList[i] = &copy;
        homeParents[i] = source->transform().parent();
    }
}

void ResetableObjectsController::ResetObjects() {
    TakePristineCopies();
    Scene& scene = gameObject().scene();
    for (size_t i = 0; i < sourceObjectsList.size(); ++i) {
        GameObject* pristine = cloneObjectsList[i].get();
        if (!pristine) {
            // Nothing was there to copy: nothing to restore.
            continue;
        }
        if (GameObject* used = sourceObjectsList[i].get()) {
            scene.Destroy(used);
        }
        // The next copy is taken from the pristine one while it still sleeps, before anything
        // of the run can touch it.
        GameObject& next = scene.Instantiate(*pristine, &CopiesHolder());
        Transform* home = homeParents[i].get();
        pristine->transform().SetParent(home ? home : &transform(), false);
        pristine->SetActive(true);
        sourceObjectsList[i] = pristine;
        cloneObjectsList[i] = &next;
    }
}

}  // namespace vm
