#include "save/Base64.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"\xff\xfe\x00?", "//4APw=="},
    };
    for (const auto& [plain, text] : cases) {
        std::vector<uint8_t> bytes(plain.begin(), plain.end());
        if (plain == "\xff\xfe\x00?") {
            bytes = {0xff, 0xfe, 0x00, '?'};
        }
        EXPECT_EQ(Base64Encode(bytes), text);
        Base64Result r = Base64Decode(text);
        ASSERT_TRUE(r.ok) << text << ": " << r.message;
        EXPECT_EQ(r.bytes, bytes) << text;
    }
}

TEST(Base64, ForgivesOnlyTheLineEnding) {
    for (std::string_view text : {"Zm9vYg==", "Zm9vYg==\n", "Zm9vYg==\r\n"}) {
        Base64Result r = Base64Decode(text);
        ASSERT_TRUE(r.ok) << text;
        EXPECT_EQ(r.bytes, Bytes("foob"));
    }
}

TEST(Base64, RefusesAnythingElseWithItsOffset) {
    const std::pair<std::string_view, size_t> cases[] = {
        {"Zm9v\n\n", 4},     // a second line ending
        {"Zm9v\r", 4},       // a lone carriage return
        {"Zm 9v", 2},        // a space inside
        {"Zm9v\nZm9v", 4},   // a line break inside
        {"Zm9-", 3},         // the URL-safe alphabet
        {"Zm9vYg=", 7},      // padding cut short
        {"Zm9vY===", 7},     // three padding characters
        {"Zm=vYg==", 3},     // padding in the middle
        {"Zm9vY", 5},        // not a whole group
        {"Zm9vYh==", 5},     // stray bits in the last group
        {"Zm9=", 2},         // stray bits with one padding character
        {"Zm9vYg==\n ", 8},  // something after the padding
    };
    for (const auto& [text, offset] : cases) {
        Base64Result r = Base64Decode(text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_FALSE(r.message.empty()) << text;
        EXPECT_EQ(r.offset, offset) << text << ": " << r.message;
    }
}

}  // namespace
}  // namespace vm
