#pragma once
// Base64 with the standard alphabet and '=' padding, as the save file's text layer uses it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

std::string Base64Encode(const std::vector<uint8_t>& bytes);

struct Base64Result {
    bool ok = false;
    std::vector<uint8_t> bytes;
    std::string message;  // what is wrong, when !ok
    size_t offset = 0;    // character offset in the text, when !ok
};

// Strict: only the alphabet, padding only at the very end and only where the length needs it,
// no stray bits in the last group. The one thing forgiven is what follows the text: any run of
// white space (line ends of either kind, blank lines, spaces, tabs) or nothing at all.
Base64Result Base64Decode(std::string_view text);

}  // namespace vm
