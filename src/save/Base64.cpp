#include "save/Base64.h"

#include <array>

namespace vm {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> MakeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (int8_t& v : table) {
        v = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    }
    return table;
}

constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

Base64Result Fail(std::string message, size_t offset) {
    Base64Result r;
    r.message = std::move(message);
    r.offset = offset;
    return r;
}

std::string Describe(unsigned char c) {
    static const char hex[] = "0123456789abcdef";
    std::string s = "byte 0x";
    s += hex[c >> 4];
    s += hex[c & 15];
    if (c >= 0x20 && c < 0x7f) {
        s += " ('";
        s += static_cast<char>(c);
        s += "')";
    }
    return s;
}

}  // namespace

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest == 1) {
        uint32_t v = uint32_t{bytes[i]} << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

Base64Result Base64Decode(std::string_view text) {
    // Editors and transfers add blank lines, CR LF or stray blanks after the line; none of that
    // can be part of the text, so it must not cost the player the save.
    const size_t end = text.find_last_not_of(" \t\r\n\v\f");
    text = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
    // Find the first character that is not in the alphabet: everything from there must be the
    // padding that completes the last group.
    size_t body = 0;
    while (body < text.size() && kDecode[static_cast<unsigned char>(text[body])] >= 0) {
        ++body;
    }
    size_t pad = 0;
    while (body + pad < text.size() && text[body + pad] == '=' && pad < 2) {
        ++pad;
    }
    if (body + pad < text.size()) {
        size_t at = body + pad;
        return Fail(
            "unexpected " + Describe(static_cast<unsigned char>(text[at])) + " in the Base64 text",
            at);
    }
    if (text.size() % 4 != 0) {
        return Fail("Base64 text of " + std::to_string(text.size()) +
                        " characters is not a whole number of 4-character groups",
                    text.size());
    }
    if (pad > 0 && body % 4 != 4 - pad) {
        return Fail("misplaced Base64 padding", body);
    }

    Base64Result r;
    r.bytes.reserve(body / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < body; ++i) {
        acc = ((acc << 6) | static_cast<uint32_t>(kDecode[static_cast<unsigned char>(text[i])])) &
              0xffffu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            r.bytes.push_back(static_cast<uint8_t>((acc >> bits) & 0xff));
        }
    }
    // A canonical encoder leaves the bits below the last whole byte at zero.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
        return Fail("nonzero unused bits in the last Base64 group", body - 1);
    }
    r.ok = true;
    return r;
}

}  // namespace vm
