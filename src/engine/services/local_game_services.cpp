// A local profile: sign-in as LocalServices says, and leaderboards and achievements kept in
// leaderboards.json in the data folder:
//   {"leaderboards": {ID: BEST, ...}, "achievements": {ID: PROGRESS, ...}, "signInDeclined": false}
// Each board keeps the best value posted to it. The file is replaced atomically; one that cannot
// be read (not a regular file, above its cap, not JSON of these types) is kept aside and the
// profile starts fresh.

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/services/local_services.h"
#include "engine/services/stand_ins.h"
#include "platform/culture.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace vm::detail {

namespace {

// Objects keep their members in a sorted tree: finding, adding and reading a board cost the log
// of their number, so a large file stays cheap to read and to update.
using Json = nlohmann::json;

// Asked again at each ProfileFile::Get, which reloads the profile when the path differs from the
// one last used.
std::filesystem::path ProfilePath() {
    return Paths::DataDirectory() / "leaderboards.json";
}

// All three members are present with the right types, so callers can index the profile and convert
// at once. Load lays the file's members over this one.
Json EmptyProfile() {
    Json j;
    j["leaderboards"] = Json::object();
    j["achievements"] = Json::object();
    j["signInDeclined"] = false;
    return j;
}

// Checks types up front because nlohmann's get<>() throws on a value it cannot convert. Missing
// members pass, since Load fills them from EmptyProfile, and unknown ones are ignored. Boards must
// hold integers because they are read as int64_t: 12.5 is refused as a best value but accepted as
// an achievement's progress.
bool WellFormed(const Json& j) {
    if (!j.is_object()) {
        return false;
    }
    const auto member = [&](const char* name) -> const Json* {
        auto it = j.find(name);
        return it == j.end() ? nullptr : &*it;
    };
    const Json* boards = member("leaderboards");
    const Json* achievements = member("achievements");
    const Json* declined = member("signInDeclined");
    if ((boards && !boards->is_object()) || (achievements && !achievements->is_object()) ||
        (declined && !declined->is_boolean())) {
        return false;
    }
    for (const Json* section : {boards, achievements}) {
        if (section == nullptr) {
            continue;
        }
        // Iterating an object yields its values without the keys, so any ID is accepted here.
        for (const Json& value : *section) {
            if (section == boards ? !value.is_number_integer() : !value.is_number()) {
                return false;
            }
        }
    }
    return true;
}

// Which file the profile in memory came from: a file replaced by anyone else is read again.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A failed stat leaves the default identity, so a missing file equals another missing file and
// causes no reload. stat follows symbolic links, so the identity is that of the target.
// Nanoseconds tell apart two writes of the same size within one second.
FileIdentity IdentityOf(const std::filesystem::path& path) {
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.size = st.st_size;
        id.modifiedSeconds = st.st_mtim.tv_sec;
        id.modifiedNanoseconds = st.st_mtim.tv_nsec;
    }
    return id;
}

// leaderboards.json, read once and then kept in memory as long as the file is the one last read
// or written.
class ProfileFile {
  public:
    // Loads on the first call, after a path change, or when the file on disk is no longer the one
    // last read or written. A reload replaces the contents of profile_, so references to members
    // inside it hold only until the next Get.
    Json& Get() {
        const std::filesystem::path path = ProfilePath();
        if (!loaded_ || path != path_ || IdentityOf(path) != identity_) {
            path_ = path;
            profile_ = Load(path);
            // Taken after Load, which may itself move the unreadable file; the identity then
            // describes what is left at the path, and the fresh profile is not reloaded on the
            // next call.
            identity_ = IdentityOf(path);
            loaded_ = true;
        }
        return profile_;
    }

    // Writes profile_ to path_, which Get sets, so a Get has to come first. On failure profile_
    // keeps the change and identity_ stays as it was: the unsaved value remains in use as long as
    // the file on disk is untouched.
    bool Save() {
        std::string text = profile_.dump(2) + "\n";
        std::string error;
        if (text.size() > FileCaps::kLeaderboards) {
            // Written, it would be refused at the next start.
            error = "they would be " + std::to_string(text.size()) +
                    " bytes, more than the file may be (" +
                    std::to_string(FileCaps::kLeaderboards) + "); the previous file is kept";
        } else if (WriteFileAtomic(path_, text, error)) {
            // Without the new identity the next Get would take this write for someone else's and
            // read the file again.
            identity_ = IdentityOf(path_);
            failureLogged_ = false;
            return true;
        }
        // Every finished run posts: told once, until a write works again.
        if (!failureLogged_) {
            failureLogged_ = true;
            Log::Error("Could not save the leaderboards to " + path_.string() + ": " + error);
        }
        return false;
    }

  private:
    // Always returns a usable profile: an empty one when there is no file or it is refused,
    // otherwise the file's. Each check sets `problem` for the alert, as ReadFile does when it
    // returns nothing.
    Json Load(const std::filesystem::path& path) {
        // Once per object, not per reload, and before the first read.
        if (!swept_) {
            swept_ = true;
            RemoveStaleTemporaryFiles(WriteTarget(path));
        }
        if (!PathExists(path)) {
            return EmptyProfile();
        }
        std::string problem;
        std::optional<std::string> text = ReadFile(path, problem, FileCaps::kLeaderboards);
        if (text) {
            if (text->find('\0') != std::string::npos) {
                problem = "it holds NUL bytes";
            } else if (Json j = Json::parse(*text, nullptr, false); j.is_discarded()) {
                problem = "not valid JSON";
            } else if (!WellFormed(j)) {
                problem = "a member has the wrong type";
            } else {
                // update() replaces whole top-level members: a file with only "leaderboards" keeps
                // its boards and gains empty achievements and a false signInDeclined. Members
                // unknown to this code are carried along and written back by Save.
                Json profile = EmptyProfile();
                profile.update(j);
                return profile;
            }
        }
        std::string error;
        // Done before the empty profile is handed out, because the next Save writes to this same
        // path and would replace the unreadable file.
        if (std::optional<std::filesystem::path> aside = KeepFileAside(path, error)) {
            Log::Alert("The leaderboards file " + path.string() + " cannot be read (" + problem +
                       "); it is kept as " + aside->string() + " and the leaderboards start empty");
        } else {
            Log::Alert("The leaderboards file " + path.string() + " cannot be read (" + problem +
                       ") and could not be kept aside (" + error +
                       "); the leaderboards start empty");
        }
        return EmptyProfile();
    }

    std::filesystem::path path_;
    Json profile_;
    FileIdentity identity_;
    bool loaded_ = false;
    bool swept_ = false;
    bool failureLogged_ = false;
};

// Ties the sign-in state to the stored profile. signedIn_ lives only in memory, so each new object
// starts signed out, while a declined sign-in is remembered in the file. Results reach callers
// through ServiceQueue, not from inside the call that asked.
class LocalGameServices final : public GameServicesPlatform {
  public:
    void Activate() override {
        if (!activated_) {
            activated_ = true;
            Log::Message("Game services: local profile active");
        }
    }
    bool IsActivated() const override { return activated_; }

    void Authenticate(SignInInteractivity mode,
                      std::function<void(SignInStatus)> onResult) override {
        // The outcome is chosen when the task runs, so a panel setting changed during the wait
        // still counts; the delay is read now. The task holds `this`, so the object must outlive
        // it.
        ServiceQueue::Post(
            [this, mode, onResult = std::move(onResult)] {
                const SignInStatus status = SignIn(mode);
                if (onResult) {
                    onResult(status);
                }
            },
            LocalServices::Current().signInSeconds);
    }

    // Starts no sign-in: it reports the state at the moment of the call, even if that changes
    // before the answer is delivered.
    void AuthenticateLocalUser(std::function<void(bool)> onResult) override {
        Answer(std::move(onResult), signedIn_);
    }

    bool IsLocalUserAuthenticated() const override { return signedIn_; }

    // Answers false when signed out, when the ID is empty or when the save fails. A score that
    // does not beat the best is answered true without a write: with a best of 122, posting 122 or
    // 90 changes nothing, while 130 is stored and saved.
    void ReportScore(int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)> onResult) override {
        if (!signedIn_ || leaderboardId.empty()) {
            Answer(std::move(onResult), false);
            return;
        }
        Json& boards = file_.Get()["leaderboards"];
        bool ok = true;
        // find rather than operator[], which would add a null entry for an unknown board. A first
        // score is stored whatever its value, even a negative one.
        auto it = boards.find(leaderboardId);
        if (it == boards.end() || it->get<int64_t>() < score) {
            boards[leaderboardId] = score;
            ok = file_.Save();
        }
        Answer(std::move(onResult), ok);
    }

    void ReportProgress(const std::string& achievementId, double progress,
                        std::function<void(bool)> onResult) override {
        // NaN and infinity have no JSON form: nlohmann writes them as null, and WellFormed would
        // then refuse the whole file at the next load.
        if (!signedIn_ || achievementId.empty() || !std::isfinite(progress)) {
            Answer(std::move(onResult), false);
            return;
        }
        Json& achievements = file_.Get()["achievements"];
        bool ok = true;
        auto it = achievements.find(achievementId);
        if (it == achievements.end() || it->get<double>() < progress) {
            achievements[achievementId] = progress;
            ok = file_.Save();
        }
        Answer(std::move(onResult), ok);
    }

    void ShowLeaderboardUI() override {
        if (!signedIn_) {
            return;
        }
        LocalServices& panel = LocalServices::Current();
        // Read through a const reference and find, so showing the screen adds no boards to the
        // profile.
        const Json& boards = file_.Get()["leaderboards"];
        std::vector<std::string> lines;
        // The panel's list decides which boards appear and in what order; a stored board it does
        // not name is left out. A board without a title key shows its ID, and one without a score
        // shows "-".
        for (size_t i = 0; i < panel.leaderboardIds.size(); ++i) {
            const std::string& id = panel.leaderboardIds[i];
            const std::string title =
                i < panel.leaderboardTitleKeys.size()
                    ? Localization::GetLocalizedString(panel.table, panel.leaderboardTitleKeys[i])
                    : id;
            std::string value = "-";
            if (auto it = boards.find(id); it != boards.end()) {
                value = Format(it->get<int64_t>(), panel.leaderboardDecimals);
            }
            lines.push_back(title + ": " + value);
        }
        panel.PresentBoard(panel.leaderboardsTitleKey, lines);
    }

    void ShowAchievementsUI() override {
        if (!signedIn_) {
            return;
        }
        LocalServices& panel = LocalServices::Current();
        std::vector<std::string> lines;
        // Lists what the profile holds, sorted by ID, unlike the boards, which follow the panel's
        // list. Progress is taken as a percentage already: 49.7 shows as "50%".
        for (const auto& [id, progress] : file_.Get()["achievements"].items()) {
            char percent[32];
            std::snprintf(percent, sizeof percent, "%.0f%%", progress.get<double>());
            lines.push_back(id + ": " + percent);
        }
        panel.PresentBoard(panel.achievementsTitleKey, lines);
    }

  private:
    // Runs inside the task Authenticate queued. Only the start-up mode respects an earlier
    // refusal; other modes go on to the panel's outcome, and a success there clears the refusal.
    SignInStatus SignIn(SignInInteractivity mode) {
        Json& profile = file_.Get();
        const bool declined = profile["signInDeclined"].get<bool>();
        // Asked once and turned down: a start-up sign-in no longer asks.
        if (mode == SignInInteractivity::CanPromptOnce && declined) {
            return SignInStatus::Canceled;
        }
        switch (LocalServices::Current().signIn) {
            case SignInOutcome::Succeed:
                signedIn_ = true;
                // The file is written only when the flag changes, so repeated sign-ins cost no
                // writes.
                if (declined) {
                    profile["signInDeclined"] = false;
                    file_.Save();
                }
                return SignInStatus::Success;
            case SignInOutcome::Cancel:
                if (!declined) {
                    profile["signInDeclined"] = true;
                    file_.Save();
                }
                return SignInStatus::Canceled;
            case SignInOutcome::Fail:
                // A failure is not a refusal: signInDeclined stays as it was, and a later start-up
                // sign-in may ask again.
                break;
        }
        return SignInStatus::InternalError;
    }

    // Queues the answer so that a callback that posts again does not run inside the caller. An
    // empty callback queues nothing.
    static void Answer(std::function<void(bool)> onResult, bool value) {
        if (onResult) {
            ServiceQueue::Post([onResult = std::move(onResult), value] { onResult(value); });
        }
    }

    // 122 with one decimal: "12.2" ("12,2" where the device writes decimals so).
    static std::string Format(int64_t value, int decimals) {
        // Outside 1 to 9 decimals the value is shown as a plain integer, which also keeps scale
        // within 1,000,000,000.
        if (decimals <= 0 || decimals > 9) {
            return std::to_string(value);
        }
        int64_t scale = 1;
        for (int i = 0; i < decimals; ++i) {
            scale *= 10;
        }
        const bool negative = value < 0;
        // Negating as unsigned is defined even for the smallest int64_t, whose positive
        // counterpart does not fit in int64_t.
        const uint64_t magnitude =
            negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        std::string fraction = std::to_string(magnitude % static_cast<uint64_t>(scale));
        // Restores the leading zeros: 5 with two decimals leaves "5", padded to "05" for "0.05".
        // The remainder is below scale, so it has at most `decimals` digits and the subtraction
        // cannot wrap. The sign is kept apart, so -5 with one decimal gives "-0.5".
        fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
        // Integer arithmetic keeps every digit of a large board; the separator is the device's.
        return (negative ? "-" : "") + std::to_string(magnitude / static_cast<uint64_t>(scale)) +
               Culture::DecimalSeparator() + fraction;
    }

    ProfileFile file_;
    bool activated_ = false;
    bool signedIn_ = false;
};

}  // namespace

std::unique_ptr<GameServicesPlatform> MakeLocalGameServices() {
    return std::make_unique<LocalGameServices>();
}

}  // namespace vm::detail
