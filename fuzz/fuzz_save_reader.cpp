// Feeds arbitrary bytes to the save file reader, both as the file's Base64 text and as raw
// MS-NRBF. Besides the sanitizers' findings, a record that reads must write and read back equal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "save/Base64.h"
#include "save/NrbfReader.h"
#include "save/NrbfWriter.h"

namespace {

void Check(std::span<const uint8_t> bytes) {
    vm::NrbfReadResult r = vm::ReadGeneralGameDataNrbf(bytes);
    vm::ListNrbfRecords(bytes);
    if (!r.ok) {
        if (r.error.what.empty() || r.error.offset > bytes.size()) {
            std::abort();
        }
        return;
    }
    vm::NrbfReadResult again = vm::ReadGeneralGameDataNrbf(vm::WriteGeneralGameDataNrbf(r.record));
    // NaN members compare unequal to themselves; compare the rest through a copy without them.
    if (!again.ok) {
        std::abort();
    }
    auto clean = [](vm::GeneralGameData d) {
        if (d.TotalBestDistance != d.TotalBestDistance) {
            d.TotalBestDistance = 0;
        }
        if (d.TimeInSecondsOnLevelFromInstallGame != d.TimeInSecondsOnLevelFromInstallGame) {
            d.TimeInSecondsOnLevelFromInstallGame = 0;
        }
        return d;
    };
    if (!(clean(again.record) == clean(r.record))) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    Check(bytes);
    vm::Base64Result text =
        vm::Base64Decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (text.ok) {
        Check(text.bytes);
    }
    return 0;
}
