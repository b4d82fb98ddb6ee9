#include "flow/SaveDataSerial.h"

#include <cstdint>
#include <span>

#include "platform/log.h"
#include "platform/storage.h"
#include "save/Base64.h"
#include "save/NrbfReader.h"
#include "save/NrbfWriter.h"

namespace vm {

// The record goes in and comes out by value: a script passes a member
// (`GameManager._generalGameData`) and a load writes the record it read back into it.
VM_REFLECT(SaveDataSerial) {
    b.Operation("SaveGeneralGameData", &Self::SaveGeneralGameData);
    b.Operation("SaveGeneralGameData64String", &Self::SaveGeneralGameData64String);
    b.Operation("LoadGeneralGameData", &Self::LoadGeneralGameData);
    b.Operation("LoadGeneralGameData64String", &Self::LoadGeneralGameData64String);
    b.Operation("SaveGeneralGameDataNotCrypted", &Self::SaveGeneralGameDataNotCrypted);
    b.Operation("LoadGeneralGameDataNotCrypted", &Self::LoadGeneralGameDataNotCrypted);
}

std::string EncodeSaveFile(const GeneralGameData& data, bool base64) {
    const std::vector<uint8_t> bytes = WriteGeneralGameDataNrbf(data);
    if (base64) {
        // Base64 turns 3 bytes into 4 characters, so 300 bytes become 400 characters plus the
        // newline. Load hands the text back unstripped, newline included.
        return Base64Encode(bytes) + "\n";
    }
    return std::string(bytes.begin(), bytes.end());
}

SaveFileDecode DecodeSaveFile(std::string_view contents, bool base64) {
    SaveFileDecode result;
    // Declared outside the Base64 branch because bytes may point into it; the buffer has to live
    // until the record has been read.
    std::vector<uint8_t> decoded;
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(contents.data()),
                                   contents.size());
    if (base64) {
        Base64Result b = Base64Decode(contents);
        if (!b.ok) {
            // This offset counts characters of the Base64 text, not bytes of the record under it.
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
        // The load said so already; one reminder, not one per run played.
        if (!refusalLogged_) {
            refusalLogged_ = true;
            Log::Message("Not saving: " + refusal_);
        }
        return false;
    }
    // The reader's own verdict on the new file, before it replaces the old one: a record the next
    // start would refuse (too large, too many entries) must not cost the progress already saved.
    const std::string encoded = EncodeSaveFile(data, base64);
    std::string limit;
    if (encoded.size() > kMaxSaveFileBytes) {
        limit = "it would be " + std::to_string(encoded.size()) +
                " bytes, more than a save can be (" + std::to_string(kMaxSaveFileBytes) + ")";
    } else if (SaveFileDecode check = DecodeSaveFile(encoded, base64); !check.ok) {
        limit = "it could not be read back (" + check.error + ")";
    }
    if (!limit.empty()) {
        if (!limitLogged_) {
            limitLogged_ = true;
            Log::Alert("Not saving to " + path.string() + ": " + limit +
                       "; the previous save is kept");
        }
        return false;
    }
    limitLogged_ = false;
    std::string error;
    if (!WriteFileAtomic(path, encoded, error)) {
        // Every run saves: a disk that stays full is told once, until a save works again or
        // fails for another reason.
        if (error != lastFailure_) {
            lastFailure_ = error;
            Log::Alert("Could not save game data to " + path.string() + ": " + error);
        }
        return false;
    }
    lastFailure_.clear();
    return true;
}

void SaveDataSerial::KeepAside(const std::filesystem::path& path, const std::string& problem) {
    std::string error;
    // After a successful move the path is free and saving stays allowed: the next save creates a
    // new file beside the kept one.
    if (std::optional<std::filesystem::path> aside = KeepFileAside(path, error)) {
        Log::Alert("The save file " + path.string() + " " + problem + "; it is kept as " +
                   aside->string() + " and the game starts from its initial record");
        return;
    }
    RefuseWrites("the save file " + path.string() + " " + problem +
                 " and could not be kept aside, and saving would destroy it");
    Log::Alert("The save file " + path.string() + " " + problem + " and could not be kept aside (" +
               error + "); the game starts from its initial record and will not save");
}

void SaveDataSerial::RefuseWrites(std::string why) {
    // Nothing sets this back to true, so the refusal lasts as long as the component, even if a
    // later load succeeds.
    mayWrite_ = false;
    refusal_ = std::move(why);
}

bool SaveDataSerial::Load(GeneralGameData& data, bool base64) {
    namespace fs = std::filesystem;
    const fs::path path = SaveFilePath();
    // A save killed mid-write leaves its temporary file; the save itself is whole either way.
    RemoveStaleTemporaryFiles(path);
    if (!PathExists(path)) {
        Log::Info("There is no save data!");
        return false;
    }
    // Whatever is there and cannot be read may still hold the player's progress: it is never
    // replaced during this run. A folder or a device is not opened at all (a pipe would block).
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    std::string error;
    std::optional<std::string> contents;
    uintmax_t size = 0;
    if (const std::string kind = NotARegularFile(path); !kind.empty()) {
        error = "it is " + kind;
    } else if (ec) {
        error = ec.message();
    } else if (!fs::is_regular_file(status)) {
        error = "it is not a regular file";
    } else if (size = fs::file_size(path, ec); ec) {
        error = ec.message();
    } else if (size > kMaxSaveFileBytes) {
        KeepAside(path, "is " + std::to_string(size) + " bytes, more than a save can be (" +
                            std::to_string(kMaxSaveFileBytes) + "), and was not read");
        return false;
    } else {
        contents = ReadFile(path, error, kMaxSaveFileBytes);
    }
    if (!contents) {
        RefuseWrites("the save file " + path.string() + " could not be read, and saving would " +
                     "replace it");
        Log::Alert("The save file " + path.string() + " cannot be read (" + error +
                   "); the game starts from its initial record and will not save until it is " +
                   "restarted");
        return false;
    }
    SaveFileDecode decoded = DecodeSaveFile(*contents, base64);
    if (!decoded.ok) {
        KeepAside(path, "cannot be decoded (" + decoded.error + ")");
        return false;
    }
    data = std::move(decoded.record);
    Log::Message("Game data loaded!");
    return true;
}

}  // namespace vm
