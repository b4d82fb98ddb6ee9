// Feeds arbitrary bytes to the local game services as their leaderboards.json: a sign-in reads
// it, a post, a progress report and the two screens use it. A file that was accepted keeps its
// boards; a new best always reaches the file, which stays within its cap and reads back. Nothing
// may throw, crash or leak.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/log.h"
#include "platform/services.h"
#include "platform/storage.h"

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("vm-fuzz-leaderboards-" + std::to_string(getpid()));
    return folder;
}

void SignIn() {
    vm::Services::ResetForTesting();
    vm::Services::GameServices().Authenticate(vm::SignInInteractivity::CanPromptAlways, nullptr);
    for (int i = 0; i < 10; ++i) {
        vm::ServiceQueue::Pump(0.1f);
    }
    if (!vm::Services::GameServices().IsLocalUserAuthenticated()) {
        std::abort();  // the stand-in signs in whatever its file holds
    }
}

// The board's value in the file, or nullopt.
std::optional<int64_t> Board(const std::string& id) {
    std::string error;
    const auto text = vm::ReadFile(vm::Paths::DataDirectory() / "leaderboards.json", error,
                                   vm::FileCaps::kLeaderboards);
    if (!text) {
        return std::nullopt;
    }
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object() || !j.contains("leaderboards") || !j["leaderboards"].contains(id) ||
        !j["leaderboards"][id].is_number_integer()) {
        return std::nullopt;
    }
    return j["leaderboards"][id].get<int64_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vm::Log::SetEcho(false);
    vm::Log::Clear();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    vm::Paths::Configure(Folder());
    const std::filesystem::path file = vm::Paths::DataDirectory() / "leaderboards.json";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    SignIn();
    // A file that was refused is kept aside: nothing of it counts then.
    const std::optional<int64_t> before = Board("leaderboard_distance_table");
    vm::GameServicesPlatform& services = vm::Services::GameServices();
    services.ReportScore(1225, "fuzz_probe", nullptr);
    services.ReportScore(7, "leaderboard_distance_table", nullptr);
    services.ReportProgress("fuzz_achievement", 50.0, nullptr);
    services.ShowLeaderboardUI();
    services.ShowAchievementsUI();
    vm::ServiceQueue::Pump(0.1f);

    // What the next start reads.
    SignIn();
    const std::optional<int64_t> probe = Board("fuzz_probe");
    if (!probe || *probe < 1225) {
        std::abort();
    }
    const std::optional<int64_t> after = Board("leaderboard_distance_table");
    if (!after || (before && *after != std::max<int64_t>(*before, 7))) {
        std::abort();
    }
    vm::Services::ResetForTesting();
    vm::Paths::Configure(std::nullopt);
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
