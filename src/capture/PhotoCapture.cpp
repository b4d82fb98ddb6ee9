#include "capture/PhotoCapture.h"

namespace vm {

VM_REFLECT(PhotoCapture) {
    b.Operation("MakeScrenshot", &Self::MakeScrenshot);
    b.Property("NeedScreenshotWithUI", &Self::needScreenshotWithUI);
    b.Property("IsScreenshotTaken", &Self::isScreenshotTaken);
}

void PhotoCapture::MakeScrenshot() {
    IsScreenshotTaken = false;
    NeedScreenshotWithUI = true;
}

}  // namespace vm
