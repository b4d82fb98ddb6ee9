#include <cstdint>
#include <string>
#include <string_view>

#include "platform/localization.h"

namespace vm {

namespace {

// The upper-case partner of a code point in the scripts the game's languages use; others map to
// themselves.
char32_t UpperOf(char32_t c) {
    if (c >= U'a' && c <= U'z') {
        return c - 0x20;
    }
    // Latin-1: à..þ except the division sign; ß and ÿ have no single-letter capital here.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return c - 0x20;
    }
    if (c == 0xFF) {
        return 0x178;
    }
    // Cyrillic а..я.
    if (c >= 0x430 && c <= 0x44F) {
        return c - 0x20;
    }
    // Cyrillic ѐ..џ, with ё.
    if (c >= 0x450 && c <= 0x45F) {
        return c - 0x50;
    }
    // Cyrillic pairs from Ѡ to ѿ and from Ҋ to ҿ: capital even, small odd.
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) {
        return (c & 1) ? c - 1 : c;
    }
    // Ӂ..ӎ: capital odd, small even.
    if (c >= 0x4C1 && c <= 0x4CE) {
        return (c & 1) ? c : c - 1;
    }
    if (c == 0x4CF) {
        return 0x4C0;
    }
    // Ӑ..ӿ and Ԁ..ԯ.
    if ((c >= 0x4D0 && c <= 0x4FF) || (c >= 0x500 && c <= 0x52F)) {
        return (c & 1) ? c - 1 : c;
    }
    return c;
}

// Decodes one well-formed UTF-8 sequence at `i`; false (and nothing consumed) for a bad one.
bool Decode(std::string_view s, size_t i, char32_t& cp, size_t& length) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        length = 1;
        return true;
    }
    size_t n;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return false;
    }
    if (i + n > s.size()) {
        return false;
    }
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            return false;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    length = n;
    return true;
}

void Encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string ToUpperUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        size_t length;
        if (!Decode(text, i, cp, length)) {
            out += text[i];
            ++i;
            continue;
        }
        Encode(UpperOf(cp), out);
        i += length;
    }
    return out;
}

}  // namespace vm
