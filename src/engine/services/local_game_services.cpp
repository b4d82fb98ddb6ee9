// A local profile: sign-in as LocalServices says, and leaderboards and achievements kept in
// leaderboards.json in the data folder:
//   {"leaderboards": {ID: BEST, ...}, "achievements": {ID: PROGRESS, ...}, "signInDeclined": false}
// Each board keeps the best value posted to it. The file is replaced atomically; one that cannot
// be read is kept aside and the profile starts fresh.

#include <cmath>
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

using Json = nlohmann::ordered_json;

std::filesystem::path ProfilePath() {
    return Paths::DataDirectory() / "leaderboards.json";
}

// LoadProfile lays a file's members over this object and returns it unchanged when there is no
// usable file. All three members are present, so callers can index them without checking first.
Json EmptyProfile() {
    Json j;
    j["leaderboards"] = Json::object();
    j["achievements"] = Json::object();
    j["signInDeclined"] = false;
    return j;
}

// Guards the unchecked get<>() calls in the rest of the class, which throw on a wrong type. A
// missing member passes, because value() supplies an empty object, but one bad entry rejects the
// whole file. is_object() must be tested first, since value() throws on anything else.
bool WellFormed(const Json& j) {
    if (!j.is_object() || !j.value("leaderboards", Json::object()).is_object() ||
        !j.value("achievements", Json::object()).is_object() ||
        (j.contains("signInDeclined") && !j["signInDeclined"].is_boolean())) {
        return false;
    }
    const Json boards = j.value("leaderboards", Json::object());
    for (const auto& [id, value] : boards.items()) {
        // Boards hold integers only: 122 passes, 122.0 is parsed as a float and fails.
        // Achievements below take either kind.
        if (!value.is_number_integer()) {
            return false;
        }
    }
    const Json achievements = j.value("achievements", Json::object());
    for (const auto& [id, value] : achievements.items()) {
        if (!value.is_number()) {
            return false;
        }
    }
    return true;
}

Json LoadProfile() {
    const std::filesystem::path path = ProfilePath();
    if (!FileExists(path)) {
        return EmptyProfile();
    }
    std::string error;
    std::optional<std::string> text = ReadFile(path, error);
    Json j;
    if (text) {
        // With exceptions off, a syntax error comes back as a discarded value, which the next test
        // turns away.
        j = Json::parse(*text, nullptr, false);
    }
    if (text && !j.is_discarded() && WellFormed(j)) {
        Json profile = EmptyProfile();
        // update() replaces whole top-level members. A file holding just {"leaderboards": {"A":
        // 5}} keeps that board and gets empty achievements and signInDeclined false; a member
        // unknown to this code is carried along and written back.
        profile.update(j);
        return profile;
    }
    // Reached when the file could not be read, did not parse or has a wrong type in it. It has to
    // be moved now, because the next SaveProfile renames a new file over the same path.
    if (std::optional<std::filesystem::path> aside = KeepFileAside(path, error)) {
        Log::Alert("The leaderboards file " + path.string() + " cannot be read; it is kept as " +
                   aside->string() + " and the leaderboards start empty");
    } else {
        Log::Alert("The leaderboards file " + path.string() +
                   " cannot be read and could not be kept aside (" + error +
                   "); the leaderboards start empty");
    }
    return EmptyProfile();
}

// Writes the whole profile, so pass one that came from LoadProfile, or the other entries are lost.
// On false the failure is already logged and the file on disk has its previous contents.
bool SaveProfile(const Json& profile) {
    std::string error;
    if (!WriteFileAtomic(ProfilePath(), profile.dump(2) + "\n", error)) {
        Log::Error("Could not save the leaderboards to " + ProfilePath().string() + ": " + error);
        return false;
    }
    return true;
}

// The profile is loaded from disk for each operation that needs it; only the two flags live in
// memory. Results go through ServiceQueue, so a callback runs in a later Pump, not inside the call
// that asked for it. No method clears signedIn_, so a sign-in lasts as long as the object.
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
        // The delay is read now but SignIn runs on delivery, so a LocalServices.signIn changed in
        // between decides the result. The lambda holds `this`, so the queue must be cleared before
        // this object is destroyed.
        ServiceQueue::Post(
            [this, mode, onResult = std::move(onResult)] {
                const SignInStatus status = SignIn(mode);
                if (onResult) {
                    onResult(status);
                }
            },
            LocalServices::Current().signInSeconds);
    }

    void AuthenticateLocalUser(std::function<void(bool)> onResult) override {
        // Starts no sign-in. The flag is copied at the call, so a sign-in that completes before
        // delivery does not change this answer.
        Answer(std::move(onResult), signedIn_);
    }

    bool IsLocalUserAuthenticated() const override { return signedIn_; }

    void ReportScore(int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)> onResult) override {
        if (!signedIn_ || leaderboardId.empty()) {
            Answer(std::move(onResult), false);
            return;
        }
        Json profile = LoadProfile();
        Json& boards = profile["leaderboards"];
        bool ok = true;
        // contains() comes first because operator[] would insert a null, on which get<int64_t>()
        // throws. A score that is not higher still answers true without a write: with 120 stored,
        // 100 changes nothing and 130 is saved.
        if (!boards.contains(leaderboardId) || boards[leaderboardId].get<int64_t>() < score) {
            boards[leaderboardId] = score;
            ok = SaveProfile(profile);
        }
        Answer(std::move(onResult), ok);
    }

    void ReportProgress(const std::string& achievementId, double progress,
                        std::function<void(bool)> onResult) override {
        // The finite check protects the file: the JSON library writes NaN and infinity as null,
        // and WellFormed would then reject the whole profile at the next load.
        if (!signedIn_ || achievementId.empty() || !std::isfinite(progress)) {
            Answer(std::move(onResult), false);
            return;
        }
        Json profile = LoadProfile();
        Json& achievements = profile["achievements"];
        bool ok = true;
        if (!achievements.contains(achievementId) ||
            achievements[achievementId].get<double>() < progress) {
            achievements[achievementId] = progress;
            ok = SaveProfile(profile);
        }
        Answer(std::move(onResult), ok);
    }

    void ShowLeaderboardUI() override {
        if (!signedIn_) {
            return;
        }
        LocalServices& panel = LocalServices::Current();
        const Json profile = LoadProfile();
        const Json& boards = profile["leaderboards"];
        std::vector<std::string> lines;
        // The panel decides which boards appear and in what order; a stored board it does not list
        // is not shown. Ids and title keys are paired by index, and an id past the last title key
        // is its own title.
        for (size_t i = 0; i < panel.leaderboardIds.size(); ++i) {
            const std::string& id = panel.leaderboardIds[i];
            const std::string title =
                i < panel.leaderboardTitleKeys.size()
                    ? Localization::GetLocalizedString(panel.table, panel.leaderboardTitleKeys[i])
                    : id;
            std::string value = "-";
            if (boards.contains(id)) {
                value = Format(boards[id].get<int64_t>(), panel.leaderboardDecimals);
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
        const Json profile = LoadProfile();
        std::vector<std::string> lines;
        // Unlike the boards, these lines follow the file: the JSON type keeps insertion order, so
        // the achievement reported first comes first. Progress is rounded to a whole number, 66.7
        // giving "67%".
        for (const auto& [id, progress] : profile["achievements"].items()) {
            char percent[32];
            std::snprintf(percent, sizeof percent, "%.0f%%", progress.get<double>());
            lines.push_back(id + ": " + percent);
        }
        panel.PresentBoard(panel.achievementsTitleKey, lines);
    }

  private:
    // A remembered refusal stops only CanPromptOnce; other modes go on to the configured outcome,
    // and a success then clears the refusal. Cancel and Fail leave signedIn_ alone, so a user
    // already signed in stays so.
    SignInStatus SignIn(SignInInteractivity mode) {
        Json profile = LoadProfile();
        const bool declined = profile["signInDeclined"].get<bool>();
        // Asked once and turned down: a start-up sign-in no longer asks.
        if (mode == SignInInteractivity::CanPromptOnce && declined) {
            return SignInStatus::Canceled;
        }
        switch (LocalServices::Current().signIn) {
            case SignInOutcome::Succeed:
                signedIn_ = true;
                if (declined) {
                    profile["signInDeclined"] = false;
                    SaveProfile(profile);
                }
                return SignInStatus::Success;
            case SignInOutcome::Cancel:
                if (!declined) {
                    profile["signInDeclined"] = true;
                    SaveProfile(profile);
                }
                return SignInStatus::Canceled;
            case SignInOutcome::Fail:
                break;
        }
        return SignInStatus::InternalError;
    }

    static void Answer(std::function<void(bool)> onResult, bool value) {
        // Calling an empty std::function throws, so a caller that wants no answer is dropped here.
        if (onResult) {
            ServiceQueue::Post([onResult = std::move(onResult), value] { onResult(value); });
        }
    }

    // 122 with one decimal: "12.2" ("12,2" where the device writes decimals so).
    static std::string Format(int64_t value, int decimals) {
        // Outside 1 to 9 decimals the plain integer is shown, which also keeps `scale` far from
        // overflow.
        if (decimals <= 0 || decimals > 9) {
            return std::to_string(value);
        }
        int64_t scale = 1;
        for (int i = 0; i < decimals; ++i) {
            scale *= 10;
        }
        const bool negative = value < 0;
        // Negating the lowest int64_t would overflow; subtracting in unsigned arithmetic gives its
        // magnitude correctly.
        const uint64_t magnitude =
            negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        std::string fraction = std::to_string(magnitude % static_cast<uint64_t>(scale));
        // Restores the zeros the remainder lost: 5 with two decimals leaves "5", padded to "05"
        // for "0.05". The remainder is below `scale`, so it has at most `decimals` digits and the
        // subtraction cannot wrap.
        fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
        // Integer arithmetic keeps every digit of a large board; the separator is the device's.
        return (negative ? "-" : "") + std::to_string(magnitude / static_cast<uint64_t>(scale)) +
               Culture::DecimalSeparator() + fraction;
    }

    bool activated_ = false;
    bool signedIn_ = false;
};

}  // namespace

std::unique_ptr<GameServicesPlatform> MakeLocalGameServices() {
    return std::make_unique<LocalGameServices>();
}

}  // namespace vm::detail
