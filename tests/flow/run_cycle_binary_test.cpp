// The whole run cycle through the real executable: a scenario script plays one run from
// start-up to the next main screen, the save tool shows what was written, and a second start-up
// with the same data folder reads it back and plays on from there.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../app/game_process.h"

namespace {

namespace fs = std::filesystem;

// The status stays -1 until a process result is copied in.
struct Outcome {
    int status = -1;
    std::string out;  // standard output only
    std::string all;  // both streams
};

using vm::test::ShellQuote;

// Sends the error stream to a file so that the captured output holds standard output alone. The
// combined text is standard output followed by errors, not the order in which they were printed,
// so use it for searching and not for checking sequence.
Outcome RunGameBinary(const std::vector<std::string>& args, const fs::path& errFile) {
    const vm::test::ProcessOutcome run =
        vm::test::RunShell(vm::test::GameCommand(args) + " 2>" + ShellQuote(errFile.string()));
    Outcome o;
    o.status = run.status;
    o.out = run.output;
    std::ifstream err(errFile, std::ios::binary);
    o.all = o.out + std::string(std::istreambuf_iterator<char>(err), {});
    return o;
}

class RunCycleBinary : public testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart; a leftover folder with
        // the same id is removed first.
        dir = fs::temp_directory_path() / ("vm-run-cycle-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Nothing clears the data folder between calls, so a second call continues from the first
    // one's save. The seed and script are the same each time.
    Outcome Play() {
        return RunGameBinary(
            {"--headless", "--verbose", "--seed", "1", "--data-dir", (dir / "game").string(),
             "--script", VM_SOURCE_DIR "/tests/scripts/run_cycle.vms"},
            dir / "stderr.txt");
    }
    // Reads the save through the executable's own dump command.
    nlohmann::json Dump() {
        const Outcome o = RunGameBinary(
            {"save", "dump", (dir / "game" / "data" / "General.dat").string()}, dir / "e.txt");
        EXPECT_EQ(o.status, 0) << o.all;
        // With exceptions turned off, bad output gives a discarded value, which the is_object
        // check in the test catches.
        return nlohmann::json::parse(o.out, nullptr, false);
    }

    fs::path dir;
};

// Plays the same script twice and compares the two saves: totals double, from 25 to 50 points and
// 1 to 2 coins, while the games left go from 10 to 9 to 8.
TEST_F(RunCycleBinary, TheFinishedRunIsSavedAndTheNextStartReadsIt) {
    const Outcome first = Play();
    ASSERT_EQ(first.status, 0) << first.all;
    EXPECT_NE(first.all.find("There is no save data!"), std::string::npos);
    EXPECT_NE(first.out.find("CountPlayedGamesFromInstallGame = 0"), std::string::npos);

    const nlohmann::json one = Dump();
    ASSERT_TRUE(one.is_object());
    EXPECT_EQ(one["CountPlayedGamesFromInstallGame"], 1);
    EXPECT_EQ(one["TotalScore"], 25);
    EXPECT_EQ(one["TotalCoins"], 1);
    // 12.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(one["TotalBestDistance"], 12.5);
    EXPECT_EQ(one["ScoreFromInstallGame"], 25);
    EXPECT_EQ(one["CoinsFromInstallGame"], 1);
    EXPECT_EQ(one["NotNeedTraining"], true);
    EXPECT_EQ(one["SelectedCharacterID"], "ID_Superman");
    ASSERT_EQ(one["CharacterFeaturesList"].size(), 1u);
    const nlohmann::json& hero = one["CharacterFeaturesList"][0];
    EXPECT_EQ(hero["CharacterID"], "ID_Superman");
    EXPECT_EQ(hero["GamesLeft"], 9) << "one game consumed";
    EXPECT_EQ(hero["MaximumGames"], 10);
    // The refill clock starts when the first game leaves a full allowance: at the run's end.
    EXPECT_EQ(hero["TimePlayToAddGame"], hero["TimeLastGame"]);

    // The count of 1 and the 9 games left expected below must come from the file, as this is a new
    // process.
    const Outcome second = Play();
    ASSERT_EQ(second.status, 0) << second.all;
    EXPECT_NE(second.all.find("Game data loaded!"), std::string::npos);
    EXPECT_NE(second.out.find("CountPlayedGamesFromInstallGame = 1"), std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("GamesLeft: 9"), std::string::npos) << second.out;

    const nlohmann::json two = Dump();
    EXPECT_EQ(two["CountPlayedGamesFromInstallGame"], 2);
    EXPECT_EQ(two["TotalScore"], 50);
    EXPECT_EQ(two["TotalCoins"], 2);
    EXPECT_EQ(two["ScoreFromInstallGame"], 50);
    const nlohmann::json& again = two["CharacterFeaturesList"][0];
    EXPECT_EQ(again["GamesLeft"], 8);
    EXPECT_EQ(again["TimePlayToAddGame"], hero["TimePlayToAddGame"])
        << "a game taken from an allowance that is not full leaves the refill clock running";
    // Strictly later, so the time of the last game moves on while the refill time stays put.
    EXPECT_GT(again["TimeLastGame"].get<int64_t>(), hero["TimeLastGame"].get<int64_t>());
}

}  // namespace
