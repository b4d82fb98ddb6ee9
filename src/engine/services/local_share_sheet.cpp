// The desktop's share sheet: the shared picture is kept as a dated copy in the pictures folder,
// and the copy's path is the chosen target. No other program is started. In the browser the
// picture goes to the browser's own share sheet, or is downloaded where there is none: the
// downloads are the pictures folder there.

#include <cstdio>

#include "engine/browser/browser.h"
#include "engine/services/stand_ins.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace vm::detail {

namespace {

class LocalShareSheet final : public ShareSheet {
  public:
    void Share(ShareRequest request) override {
        ShareResult result = ShareResult::NotShared;
        std::string target;
        if (!request.files.empty()) {
            std::string error;
            const std::filesystem::path& source = request.files.front();
            if (Browser::active()) {
                if (Browser::SharePicture(source, request.text)) {
                    result = ShareResult::Shared;
                    target = source.filename().string();
                } else {
                    error = "the browser could not share or download it";
                }
            } else if (std::optional<std::string> bytes = ReadFile(source, error)) {
                const std::filesystem::path copy = DatedName(source);
                if (WriteFileAtomic(copy, *bytes, error)) {
                    result = ShareResult::Shared;
                    target = copy.string();
                }
            }
            if (result != ShareResult::Shared) {
                Log::Error("Share: could not keep " + source.string() + ": " + error);
            }
        }
        if (request.onComplete) {
            ServiceQueue::Post([onComplete = std::move(request.onComplete), result, target] {
                onComplete(result, target);
            });
        }
    }

  private:
    // "VantryMobbelShare-2024-03-05-140709.png", with "-2", "-3", ... for more in one second.
    static std::filesystem::path DatedName(const std::filesystem::path& source) {
        const CalendarTime t = Clock::ToCalendar(Clock::NowTicks());
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "-%04d-%02d-%02d-%02d%02d%02d", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
        const std::filesystem::path folder = Paths::PicturesDirectory();
        const std::string stem = source.stem().string() + stamp;
        const std::string extension = source.extension().string();
        std::filesystem::path path = folder / (stem + extension);
        for (int n = 2; PathExists(path) && n < 1000; ++n) {
            path = folder / (stem + "-" + std::to_string(n) + extension);
        }
        return path;
    }
};

}  // namespace

std::unique_ptr<ShareSheet> MakeLocalShareSheet() {
    return std::make_unique<LocalShareSheet>();
}

}  // namespace vm::detail
