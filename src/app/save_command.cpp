/*
 * Converts a save file to JSON and back from the command line. RunSaveCommand picks the direction;
 * dumping decodes the file and prints its record, writing parses the JSON, encodes it and checks
 * the bytes before storing them. Bad input ends in Problem with status 1, wrong arguments in Usage
 * with status 2.
 */
#include "app/save_command.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "flow/SaveDataSerial.h"
#include "platform/storage.h"
#include "save/SaveJson.h"

namespace vm {
namespace {

constexpr const char* kUsage =
    "usage: vantry-mobbel save dump FILE | vantry-mobbel save write JSON_FILE FILE";

int Usage() {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
}

int Problem(const std::string& message) {
    std::fprintf(stderr, "vantry-mobbel save: %s\n", message.c_str());
    return 1;
}

int Dump(const char* file) {
    std::string error;
    std::optional<std::string> contents = ReadFile(file, error);
    if (!contents) {
        return Problem(std::string(file) + ": " + error);
    }
    SaveFileDecode decoded = DecodeSaveFile(*contents, true);
    if (!decoded.ok) {
        return Problem(std::string(file) + ": " + decoded.error);
    }
    const std::string json = GeneralGameDataToJson(decoded.record) + "\n";
    // Only the JSON goes to stdout, with messages on stderr, so the output can be redirected to a
    // file and given to `save write`.
    std::fwrite(json.data(), 1, json.size(), stdout);
    // Output is buffered, so a failure such as a full disk may not show before the flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int Write(const char* jsonFile, const char* file) {
    std::string error;
    std::optional<std::string> json = ReadFile(jsonFile, error);
    if (!json) {
        return Problem(std::string(jsonFile) + ": " + error);
    }
    GeneralGameData record;
    if (!GeneralGameDataFromJson(*json, record, error)) {
        return Problem(std::string(jsonFile) + ": " + error);
    }
    // The game must be able to read what this writes: the same size bound, and the file read
    // back through the game's own reader before it goes to disk.
    const std::string contents = EncodeSaveFile(record, true);
    // A save of exactly kMaxSaveFileBytes is still accepted.
    if (contents.size() > kMaxSaveFileBytes) {
        return Problem(std::string(jsonFile) + ": the save would be " +
                       std::to_string(contents.size()) + " bytes, more than a save can be (" +
                       std::to_string(kMaxSaveFileBytes) + ")");
    }
    if (SaveFileDecode check = DecodeSaveFile(contents, true); !check.ok) {
        return Problem(std::string(jsonFile) +
                       ": the game could not read this record back: " + check.error);
    }
    // The first step that touches the target, so a record refused above leaves an existing save as
    // it was.
    if (!WriteFileAtomic(file, contents, error)) {
        return Problem(std::string(file) + ": " + error);
    }
    return 0;
}

}  // namespace

int RunSaveCommand(int argc, char** argv) {
    // argc counts "save" itself, so one file makes 3 and two files make 4. The count is tested
    // first, so argv[1] is not read when it is absent.
    if (argc == 3 && std::string_view(argv[1]) == "dump") {
        return Dump(argv[2]);
    }
    if (argc == 4 && std::string_view(argv[1]) == "write") {
        return Write(argv[2], argv[3]);
    }
    return Usage();
}

}  // namespace vm
