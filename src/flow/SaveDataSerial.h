#pragma once
// Reads and writes the player's record in General.dat in the data directory: one line of Base64
// over the record's MS-NRBF bytes (or the raw bytes, for the variant the game does not use).
//
// A save goes through a temporary file that is flushed and renamed over the old one, so a crash
// or a full disk never leaves a torn save; a failed save logs an error and the caller keeps its
// record, so the next save writes it whole. A file that exists but cannot be decoded is moved
// aside to General.dat.bad before anything can overwrite it, the error is logged and the
// caller's record stays as it was; so is a file above kMaxSaveFileBytes, unread. A file that
// is there but cannot be read at all (no permission, an I/O error, a folder of that name) is
// left where it is, and nothing is saved over it until the game restarts.
//
// The writer never leaves a save its reader would refuse: a record whose file would be over
// kMaxSaveFileBytes or would not read back is not written, the previous file stays and the
// refusal is told once. A save that is a symbolic link is written through it (the link stays).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/scene.h"
#include "platform/storage.h"
#include "save/GeneralGameData.h"

namespace vm {

// The file's contents for a record: Base64 text plus line terminator, or the raw bytes.
std::string EncodeSaveFile(const GeneralGameData& data, bool base64);

struct SaveFileDecode {
    bool ok = false;
    GeneralGameData record;
    std::string error;  // one line: what is wrong and where
};

// Refuses anything but a whole, valid save; the error names the layer, the offset and the
// record.
SaveFileDecode DecodeSaveFile(std::string_view contents, bool base64);

// A save this large is not a save: it is kept aside unread rather than read into memory.
inline constexpr uintmax_t kMaxSaveFileBytes = FileCaps::kSave;

// The component on the game manager's object; it has no configured fields.
class SaveDataSerial : public Behaviour {
    VM_COMPONENT(SaveDataSerial, Behaviour)

  public:
    // Both forms write the Base64 file. True when the file now holds the record.
    bool SaveGeneralGameData(const GeneralGameData& data);
    bool SaveGeneralGameData64String(const GeneralGameData& data);
    // Both forms read the Base64 file into `data`, which is replaced only by a whole, valid
    // record. True when it was.
    bool LoadGeneralGameData(GeneralGameData& data);
    bool LoadGeneralGameData64String(GeneralGameData& data);

    bool SaveGeneralGameDataNotCrypted(const GeneralGameData& data);
    bool LoadGeneralGameDataNotCrypted(GeneralGameData& data);

    static std::filesystem::path SaveFilePath();

  private:
    bool Save(const GeneralGameData& data, bool base64);
    bool Load(GeneralGameData& data, bool base64);
    void KeepAside(const std::filesystem::path& path, const std::string& problem);
    void RefuseWrites(std::string why);

    // Cleared when a file is there that could not be read, or could not be moved aside after
    // it failed to decode: writing then would destroy it.
    bool mayWrite_ = true;
    std::string refusal_;
    bool refusalLogged_ = false;
    // A record over the reader's limits is not written; said once, until a save works again.
    bool limitLogged_ = false;
    std::string lastFailure_;
};

}  // namespace vm
