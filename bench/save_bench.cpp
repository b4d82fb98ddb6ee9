// Write and read of a typical save record: serialisation plus the Base64 layer, in memory
// (the disk write is the system's business and varies too much to be a target).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "flow/GameManager.h"
#include "flow/SaveDataSerial.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/storage.h"
#include "scoring/CharacterManager.h"
#include "scoring/CharacterParameters.h"

namespace vm {
namespace {

GeneralGameData TypicalRecord() {
    std::ifstream in(std::string(VM_SOURCE_DIR) + "/tests/fixtures/save/typical.dat",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    SaveFileDecode d = DecodeSaveFile(text.str(), true);
    return d.record;
}

void BM_SaveWriteTypical(benchmark::State& state) {
    const GeneralGameData record = TypicalRecord();
    for (auto _ : state) {
        std::string text = EncodeSaveFile(record, true);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SaveWriteTypical)->Unit(benchmark::kMicrosecond);

void BM_SaveReadTypical(benchmark::State& state) {
    const std::string text = EncodeSaveFile(TypicalRecord(), true);
    for (auto _ : state) {
        SaveFileDecode d = DecodeSaveFile(text, true);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_SaveReadTypical)->Unit(benchmark::kMicrosecond);

// The whole save as the game does it: encode, temporary file, flush to disk, rename.
void BM_SaveGeneralGameDataToDisk(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "vm-save-bench";
    Paths::Configure(dir);
    const GeneralGameData record = TypicalRecord();
    SaveDataSerial serial;
    for (auto _ : state) {
        benchmark::DoNotOptimize(serial.SaveGeneralGameData(record));
    }
    Paths::Configure(std::nullopt);
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveGeneralGameDataToDisk)->Unit(benchmark::kMicrosecond);

// A record of `entries` allowance entries, each hero also in the unlocked list.
GeneralGameData ManyEntries(int entries) {
    GeneralGameData record;
    record.SelectedCharacterID = "H0";
    for (int i = 0; i < entries; ++i) {
        CharacterFeaturesToPlay e;
        e.CharacterID = "H" + std::to_string(i);
        e.GamesLeft = 3;
        e.MaximumGames = 10;
        e.MinutesToAddGame = 30;
        e.TimePlayToAddGame = 1;
        record.UnlockedCharactersID.push_back(e.CharacterID);
        record.CharacterFeaturesList.push_back(std::move(e));
    }
    return record;
}

// The game manager's start-up in a scene with one hero in the catalogue: the load (when there
// is a file), the repair of the unlocked list and of the allowance entries, the refill.
size_t StartUp(const GeneralGameData* sceneRecord) {
    Scene scene;
    GameObject& hero = scene.CreateTemplate("Hero");
    auto* p = hero.AddComponent<CharacterParameters>();
    p->characterID = "H0";
    p->isFree = true;
    GameObject& catalogue = scene.CreateObject("Characters");
    catalogue.AddComponent<CharacterManager>()->characters.push_back({Ref<GameObject>(&hero)});
    GameObject& manager = scene.CreateObject("Manager");
    manager.SetActive(false);
    manager.AddComponent<SaveDataSerial>();
    GameManager* gm = manager.AddComponent<GameManager>();
    if (sceneRecord) {
        gm->_generalGameData = *sceneRecord;
    }
    manager.SetActive(true);
    scene.RunFrame(1.0f / 60.0f);
    return gm->_generalGameData.CharacterFeaturesList.size();
}

// Start-up from disk with the largest kind of save below the size bound. Linear in the
// entries; a search of the list per unlocked hero made it quadratic.
void BM_StartUpFromDisk(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "vm-startup-bench";
    Paths::Configure(dir);
    SaveDataSerial writer;
    writer.SaveGeneralGameData(ManyEntries(static_cast<int>(state.range(0))));
    const auto bytes = fs::file_size(SaveDataSerial::SaveFilePath());
    size_t loaded = 0;
    for (auto _ : state) {
        loaded = StartUp(nullptr);
    }
    state.counters["file_MB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["entries"] = static_cast<double>(loaded);
    Paths::Configure(std::nullopt);
    fs::remove_all(dir);
}
BENCHMARK(BM_StartUpFromDisk)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 400,000 entries make a file above the size bound, which start-up keeps aside unread; this is
// what such a save would cost if it were read: its decoding plus the start-up on its record.
void BM_StartUpWith400000Entries(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "vm-startup-bench";
    Paths::Configure(dir);
    const std::string text = EncodeSaveFile(ManyEntries(400000), true);
    size_t loaded = 0;
    for (auto _ : state) {
        SaveFileDecode d = DecodeSaveFile(text, true);
        loaded = StartUp(&d.record);
    }
    state.counters["text_MB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["entries"] = static_cast<double>(loaded);
    Paths::Configure(std::nullopt);
    fs::remove_all(dir);
}
BENCHMARK(BM_StartUpWith400000Entries)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vm
