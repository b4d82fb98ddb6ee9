#pragma once
// Reads the save record back from MS-NRBF bytes. Any valid encoding of the record's graph is
// accepted (member type information present or not, references forward and backward, libraries
// between records, any class, library or assembly names); everything else is refused with an
// error that says what is wrong and at which byte. The reader never reads past the data, never
// recurses deeper than a fixed bound and never throws for bad input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "save/GeneralGameData.h"

namespace vm {

struct NrbfError {
    std::string what;    // what is wrong, e.g. "string length 900 runs past the end of the data"
    size_t offset = 0;   // byte offset of the offending field in the decoded data
    std::string record;  // kind of the record it belongs to, e.g. "BinaryArray" (may be empty)

    // One line: "<what> at byte offset N (in record R)".
    std::string Describe() const;
};

struct NrbfReadResult {
    bool ok = false;
    GeneralGameData record;  // meaningful only when ok
    NrbfError error;         // meaningful only when !ok
};

NrbfReadResult ReadGeneralGameDataNrbf(std::span<const uint8_t> bytes);

// The kinds of every record in stream order, nested ones included ("SerializedStreamHeader",
// "BinaryLibrary", ..., "MessageEnd"). Checks only the syntax of the stream, not the graph.
struct NrbfRecordListing {
    bool ok = false;
    std::vector<std::string> kinds;
    NrbfError error;
};

NrbfRecordListing ListNrbfRecords(std::span<const uint8_t> bytes);

// Item counts beyond this are refused: a list of nulls costs the file one record whatever its
// length, but it would cost us memory per item.
inline constexpr int32_t kMaxNrbfListItems = 1 << 20;

}  // namespace vm
