#include "flow/SaveDataSerial.h"

#include <cstdint>
#include <span>

#include "platform/log.h"
#include "platform/storage.h"
#include "save/Base64.h"
#include "save/NrbfReader.h"
#include "save/NrbfWriter.h"

namespace vm {

VM_REFLECT(SaveDataSerial) {}

std::string EncodeSaveFile(const GeneralGameData& data, bool base64) {
    const std::vector<uint8_t> bytes = WriteGeneralGameDataNrbf(data);
    if (base64) {
        return Base64Encode(bytes) + "\n";
    }
    return std::string(bytes.begin(), bytes.end());
}

SaveFileDecode DecodeSaveFile(std::string_view contents, bool base64) {
    SaveFileDecode result;
    std::vector<uint8_t> decoded;
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(contents.data()),
                                   contents.size());
    if (base64) {
        Base64Result b = Base64Decode(contents);
        if (!b.ok) {
            result.error = "bad Base64: " + b.message + " at character " + std::to_string(b.offset);
            return result;
        }
        decoded = std::move(b.bytes);
        bytes = decoded;
    }
    NrbfReadResult r = ReadGeneralGameDataNrbf(bytes);
    if (!r.ok) {
        result.error = "bad MS-NRBF data: " + r.error.Describe();
        return result;
    }
    result.ok = true;
    result.record = std::move(r.record);
    return result;
}

std::filesystem::path SaveDataSerial::SaveFilePath() {
    return Paths::DataDirectory() / "General.dat";
}

bool SaveDataSerial::SaveGeneralGameData(const GeneralGameData& data) {
    return SaveGeneralGameData64String(data);
}
bool SaveDataSerial::SaveGeneralGameData64String(const GeneralGameData& data) {
    return Save(data, true);
}
bool SaveDataSerial::LoadGeneralGameData(GeneralGameData& data) {
    return LoadGeneralGameData64String(data);
}
bool SaveDataSerial::LoadGeneralGameData64String(GeneralGameData& data) {
    return Load(data, true);
}
bool SaveDataSerial::SaveGeneralGameDataNotCrypted(const GeneralGameData& data) {
    return Save(data, false);
}
bool SaveDataSerial::LoadGeneralGameDataNotCrypted(GeneralGameData& data) {
    return Load(data, false);
}

bool SaveDataSerial::Save(const GeneralGameData& data, bool base64) {
    const std::filesystem::path path = SaveFilePath();
    if (!mayWrite_) {
        Log::Error("Not saving: the undecodable save file " + path.string() +
                   " could not be kept aside, and saving would destroy it");
        return false;
    }
    std::string error;
    if (!WriteFileAtomic(path, EncodeSaveFile(data, base64), error)) {
        Log::Error("Could not save game data to " + path.string() + ": " + error);
        return false;
    }
    return true;
}

bool SaveDataSerial::Load(GeneralGameData& data, bool base64) {
    const std::filesystem::path path = SaveFilePath();
    if (!FileExists(path)) {
        Log::Error("There is no save data!");
        return false;
    }
    std::string error;
    std::optional<std::string> contents = ReadFile(path, error);
    if (!contents) {
        Log::Error("Could not read the save file " + path.string() + ": " + error);
        return false;
    }
    SaveFileDecode decoded = DecodeSaveFile(*contents, base64);
    if (!decoded.ok) {
        std::optional<std::filesystem::path> aside = KeepFileAside(path, error);
        if (aside) {
            Log::Alert("The save file " + path.string() + " cannot be decoded (" + decoded.error +
                       "); it is kept as " + aside->string() +
                       " and the game starts from its initial record");
        } else {
            mayWrite_ = false;
            Log::Alert("The save file " + path.string() + " cannot be decoded (" + decoded.error +
                       ") and could not be kept aside (" + error +
                       "); the game starts from its initial record and will not save");
        }
        return false;
    }
    data = std::move(decoded.record);
    Log::Message("Game data loaded!");
    return true;
}

}  // namespace vm
