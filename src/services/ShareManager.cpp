#include "services/ShareManager.h"

#include "core/NotBuiltYet.h"

namespace vm {

VM_REFLECT(ShareManager) {
    b.Operation("ShareScreenshot", &Self::ShareScreenshot);
}

namespace {
Ref<ShareManager> gInstance;
}  // namespace

ShareManager* ShareManager::instance() {
    return gInstance.get();
}

void ShareManager::Awake() {
    if (gInstance && gInstance != this) {
        gameObject().scene().Destroy(&gameObject());
        return;
    }
    gInstance = this;
    gameObject().dontDestroyOnLoad = true;
}

void ShareManager::OnDestroy() {
    if (gInstance == this) {
        gInstance.reset();
    }
}

void ShareManager::ShareScreenshot() {
    LogNotBuiltYet("ShareManager.ShareScreenshot");
}

}  // namespace vm
