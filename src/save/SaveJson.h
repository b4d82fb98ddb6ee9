#pragma once
// The save record as one line of JSON: members in record order, lists as arrays of their items
// (a list the file records as a null reference as null), null as null, floats in the shortest form
// that reads back as the same float, 64-bit integers as plain integers. This is what `save dump`
// prints and `save write` reads.

#include <string>
#include <string_view>

#include "save/GeneralGameData.h"

namespace vm {

// Without a line terminator. A float that is not finite is written as the string "NaN",
// "Infinity" or "-Infinity", since JSON has no number for it.
std::string GeneralGameDataToJson(const GeneralGameData& data);

// Strict: every member present with the right type, nothing else. On failure returns false,
// leaves `out` untouched and says what is wrong in `error`.
bool GeneralGameDataFromJson(std::string_view text, GeneralGameData& out, std::string& error);

}  // namespace vm
