#include "capture/NewsPaperScreenshotController.h"

#include "core/NotBuiltYet.h"

namespace vm {

VM_REFLECT(NewsPaperScreenshotController) {
    b.Operation("PrepareNewsPaper", &Self::PrepareNewsPaper);
    b.Operation("RefreshNewsPaperDateTime", &Self::RefreshNewsPaperDateTime);
}

void NewsPaperScreenshotController::PrepareNewsPaper() {
    LogNotBuiltYet("NewsPaperScreenshotController.PrepareNewsPaper");
}

void NewsPaperScreenshotController::RefreshNewsPaperDateTime() {
    LogNotBuiltYet("NewsPaperScreenshotController.RefreshNewsPaperDateTime");
}

}  // namespace vm
