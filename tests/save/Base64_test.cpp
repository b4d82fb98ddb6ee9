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

TEST(Base64, ForgivesAnyWhiteSpaceAfterTheText) {
    const std::pair<const char*, std::string_view> cases[] = {
        {"nothing", "Zm9vYg=="},
        {"line feed", "Zm9vYg==\n"},
        {"CR LF", "Zm9vYg==\r\n"},
        {"lone CR", "Zm9vYg==\r"},
        {"blank lines", "Zm9vYg==\n\n\n"},
        {"blank CR LF lines", "Zm9vYg==\r\n\r\n"},
        {"spaces", "Zm9vYg==   "},
        {"tab then line feed", "Zm9vYg==\t\n"},
        {"mixed", "Zm9vYg== \t\r\n \n\v\f"},
        {"after an unpadded group", "Zm9v\n\n"},
    };
    for (const auto& [name, text] : cases) {
        Base64Result r = Base64Decode(text);
        ASSERT_TRUE(r.ok) << name << ": " << r.message;
        EXPECT_EQ(r.bytes, text.starts_with("Zm9vYg") ? Bytes("foob") : Bytes("foo")) << name;
    }
    // White space alone is the empty text.
    Base64Result blank = Base64Decode(" \n\r\n");
    ASSERT_TRUE(blank.ok);
    EXPECT_TRUE(blank.bytes.empty());
}

TEST(Base64, RefusesAnythingElseWithItsOffset) {
    const std::pair<std::string_view, size_t> cases[] = {
        {"Zm 9v", 2},                          // a space inside
        {" Zm9v", 0},                          // a space before
        {"Zm9v\nZm9v", 4},                     // a line break inside
        {"Zm9-", 3},                           // the URL-safe alphabet
        {"Zm9vYg=", 7},                        // padding cut short
        {"Zm9vY===", 7},                       // three padding characters
        {"Zm=vYg==", 3},                       // padding in the middle
        {"Zm9vY", 5},                          // not a whole group
        {"Zm9vYh==", 5},                       // stray bits in the last group
        {"Zm9=", 2},                           // stray bits with one padding character
        {"Zm9vYg==\nZ", 8},                    // something after the padding
        {std::string_view("Zm9v\n\0", 6), 4},  // a NUL is not white space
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
