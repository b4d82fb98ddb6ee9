// The desktop's share sheet: the shared picture is kept as a dated copy in the pictures folder,
// and the copy's path is the chosen target. No other program is started. The scene's
// LocalServices can make it hand the picture to an application instead, or be closed unshared.
// In the browser the picture goes to the browser's own share sheet, or is downloaded where
// there is none: the downloads are the pictures folder there.

#include <cstdio>
#include <cstdlib>

#include "engine/browser/browser.h"
#include "engine/services/local_services.h"
#include "engine/services/stand_ins.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace vm::detail {

namespace {

class LocalShareSheet final : public ShareSheet {
  public:
    void Share(ShareRequest request) override {
        ShareOutcome outcome;
        switch (LocalServices::Current().share) {
            case ShareSheetOutcome::SaveCopy:
                outcome = KeepCopy(request);
                break;
            case ShareSheetOutcome::PickApp:
                outcome.result =
                    request.files.empty() ? ShareResult::NotShared : ShareResult::Shared;
                outcome.target = request.files.empty() ? "" : LocalServices::Current().shareApp;
                break;
            case ShareSheetOutcome::Cancel:
                outcome.result = ShareResult::NotShared;
                break;
        }
        if (request.onComplete) {
            ServiceQueue::Post([onComplete = std::move(request.onComplete),
                                outcome = std::move(outcome)] { onComplete(outcome); });
        }
    }

  private:
    static ShareOutcome KeepCopy(const ShareRequest& request) {
        ShareOutcome outcome;
        outcome.result = ShareResult::NotShared;
        if (request.files.empty()) {
            return outcome;
        }
        const std::filesystem::path& source = request.files.front();
        // The browser keeps the picture where it keeps shares and downloads, not in a folder of
        // ours, so no folder is named then.
        if (Browser::active()) {
            if (Browser::SharePicture(source, request.text)) {
                outcome.result = ShareResult::Shared;
                outcome.target = source.filename().string();
                return outcome;
            }
            Log::Error("Share: the browser could not share or download " + source.string());
            outcome.result = ShareResult::Failed;
            outcome.error = "the browser could not share or download it";
            return outcome;
        }
        const std::filesystem::path folder = Paths::PicturesDirectory();
        outcome.folder = AsThePlayerKnowsIt(folder);
        std::string error;
        if (std::optional<std::string> bytes = ReadFile(source, error)) {
            const std::filesystem::path copy = DatedName(folder, source);
            if (WriteFileAtomic(copy, *bytes, error)) {
                outcome.result = ShareResult::Shared;
                outcome.target = copy.string();
                return outcome;
            }
        }
        Log::Error("Share: could not keep " + source.string() + " in " + folder.string() + ": " +
                   error);
        outcome.result = ShareResult::Failed;
        outcome.error = error;
        return outcome;
    }

    // "VantryMobbelShare-2024-03-05-140709.png", with "-2", "-3", ... for more in one second.
    static std::filesystem::path DatedName(const std::filesystem::path& folder,
                                           const std::filesystem::path& source) {
        const CalendarTime t = Clock::ToCalendar(Clock::NowTicks());
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "-%04d-%02d-%02d-%02d%02d%02d", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
        const std::string stem = source.stem().string() + stamp;
        const std::string extension = source.extension().string();
        std::filesystem::path path = folder / (stem + extension);
        for (int n = 2; PathExists(path) && n < 1000; ++n) {
            path = folder / (stem + "-" + std::to_string(n) + extension);
        }
        return path;
    }

    // A folder below the home folder as a file manager's path bar shows it: "~/Pictures/...".
    static std::string AsThePlayerKnowsIt(const std::filesystem::path& folder) {
        const char* home = std::getenv("HOME");
        if (home && *home == '/') {
            std::filesystem::path h = std::filesystem::path(home).lexically_normal();
            if (!h.has_filename()) {
                h = h.parent_path();  // "/home/ann/" is "/home/ann"
            }
            const std::filesystem::path rest = folder.lexically_normal().lexically_relative(h);
            if (!rest.empty() && *rest.begin() != "..") {
                return rest == "." ? std::string("~") : "~/" + rest.string();
            }
        }
        return folder.string();
    }
};

}  // namespace

std::unique_ptr<ShareSheet> MakeLocalShareSheet() {
    return std::make_unique<LocalShareSheet>();
}

}  // namespace vm::detail
