// Write and read of a typical save record: serialisation plus the Base64 layer, in memory
// (the disk write is the system's business and varies too much to be a target).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "flow/SaveDataSerial.h"
#include "platform/storage.h"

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

}  // namespace
}  // namespace vm
