#include "capture/PhotoCapture.h"

namespace vm {

VM_REFLECT(PhotoCapture) {
    b.State("NeedScreenshotWithUI", &Self::NeedScreenshotWithUI);
    b.Operation("MakeScrenshot", &Self::MakeScrenshot);
    b.Property("IsScreenshotTaken", &Self::isScreenshotTaken);
}

void PhotoCapture::MakeScrenshot() {
    IsScreenshotTaken = false;
    NeedScreenshotWithUI = true;
}

}  // namespace vm
