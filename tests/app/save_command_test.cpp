/*
 * Runs the game executable's save command through the shell and checks dump and write against
 * fixtures that exist both as .dat and as .json. The tests see only exit statuses, captured text
 * and the files written, all obtained through one helper that starts the process. Dump is compared
 * with the JSON fixtures directly, while write is judged mostly by dumping what it wrote, so a
 * fault in dump can show up in the write tests too. The statuses expected are 0 for success, 1 for
 * a file or record that is refused or missing, and 2 for a malformed command line.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "../save/save_fixtures.h"
#include "game_process.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::SaveFixtureNames;
using test::SaveFixturePath;

struct Outcome {
    int status = -1;
    std::string out;
};

// Runs the real executable with the shell, capturing standard output (stderr too when asked).
Outcome Game(const std::string& args, bool withStderr = false) {
    // Standard error is dropped by default so that nothing printed there can mix with the JSON the
    // tests parse.
    const test::ProcessOutcome run = test::RunShell(test::ShellQuote(VM_GAME_BINARY) + " " + args +
                                                    (withStderr ? " 2>&1" : " 2>/dev/null"));
    return {run.status, run.output};
}

float AsFloat(const nlohmann::json& j) {
    return static_cast<float>(j.get<double>());
}

class SaveCommandTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vm-savecmd-XXXXXX").string();
        // mkdtemp writes the final name over the six X characters in place, so pattern must be a
        // modifiable string and holds the real directory afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(SaveCommandTest, DumpPrintsEachFixtureAsItsJson) {
    for (const std::string& name : SaveFixtureNames()) {
        SCOPED_TRACE(name);
        Outcome run = Game("save dump '" + SaveFixturePath(name, "dat") + "'");
        ASSERT_EQ(run.status, 0);
        ASSERT_FALSE(run.out.empty());
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);  // one line
        const std::string expected = ReadText(SaveFixturePath(name, "json"));
        // ordered_json keeps keys in the order they were read, where plain json would sort them
        // and hide a wrong order from the comparison of the dumps.
        auto a = nlohmann::ordered_json::parse(run.out);
        auto b = nlohmann::ordered_json::parse(expected);
        // Same keys in the same order; floats by value, everything else exactly.
        for (const char* key : {"TotalBestDistance", "TimeInSecondsOnLevelFromInstallGame"}) {
            // A key missing from either side is inserted as null by the subscript, and AsFloat
            // then throws, so absence cannot pass as equality.
            EXPECT_EQ(AsFloat(a[key]), AsFloat(b[key])) << key;
            // Both sides get the same 0 once compared, so the spelling of the floats no longer
            // counts in the text comparison below.
            a[key] = 0;
            b[key] = 0;
        }
        EXPECT_EQ(a.dump(), b.dump());
    }
}

TEST_F(SaveCommandTest, WriteThenDumpGivesTheSameJson) {
    for (const std::string& name : SaveFixtureNames()) {
        SCOPED_TRACE(name);
        const std::string out = (dir_ / (name + ".dat")).string();
        ASSERT_EQ(Game("save write '" + SaveFixturePath(name, "json") + "' '" + out + "'").status,
                  0);
        Outcome mine = Game("save dump '" + out + "'");
        Outcome theirs = Game("save dump '" + SaveFixturePath(name, "dat") + "'");
        ASSERT_EQ(mine.status, 0);
        // Compares the content as dump prints it; the bytes of the two .dat files are not
        // compared.
        EXPECT_EQ(mine.out, theirs.out);
    }
}

// A list the file records as null is null in the JSON and null again in the file written back.
TEST_F(SaveCommandTest, NullListsStayNullThroughDumpAndWrite) {
    nlohmann::ordered_json j =
        nlohmann::ordered_json::parse(ReadText(SaveFixturePath("new", "json")));
    for (const char* list : {"UnlockedCharactersID", "CharacterFeaturesList"}) {
        SCOPED_TRACE(list);
        // A fresh copy each round, so only one list is null at a time.
        nlohmann::ordered_json record = j;
        record[list] = nullptr;
        const fs::path json = dir_ / "null.json";
        const fs::path file = dir_ / "null.dat";
        std::ofstream(json) << record.dump();
        ASSERT_EQ(Game("save write '" + json.string() + "' '" + file.string() + "'").status, 0);
        Outcome dump = Game("save dump '" + file.string() + "'");
        ASSERT_EQ(dump.status, 0);
        // Null and an empty array are different JSON values, so a list that came back as [] would
        // fail here.
        EXPECT_EQ(nlohmann::ordered_json::parse(dump.out), record);

        // Written back from its own dump, the file is the same byte for byte.
        std::ofstream(json) << dump.out;
        const fs::path again = dir_ / "again.dat";
        ASSERT_EQ(Game("save write '" + json.string() + "' '" + again.string() + "'").status, 0);
        // Comparing the bytes also catches a difference that dump would not print.
        EXPECT_EQ(ReadText(again.string()), ReadText(file.string()));
    }
}

// What the game would refuse to read, the tool refuses to write.
TEST_F(SaveCommandTest, WriteRefusesWhatTheReaderRefuses) {
    nlohmann::ordered_json record =
        nlohmann::ordered_json::parse(ReadText(SaveFixturePath("new", "json")));
    const fs::path json = dir_ / "big.json";
    const fs::path file = dir_ / "big.dat";
    // One refused record: make spoils a fresh copy of a valid record, and says is a part of the
    // message expected for it.
    struct Case {
        const char* name;
        std::function<void(nlohmann::ordered_json&)> make;
        const char* says;
    };
    // Each case breaks one limit while the rest of the record stays valid. The list gets (1 << 20)
    // + 1 = 1,048,577 nulls, and the string 13 << 20 = 13,631,488 characters.
    const Case cases[] = {
        {"a list past the item limit",
         [](auto& r) {
             r["UnlockedCharactersID"] = nlohmann::ordered_json::array_t((1 << 20) + 1, nullptr);
         },
         "more than a save record can hold"},
        {"a file past the size limit",
         [](auto& r) { r["SelectedCharacterID"] = std::string(13 << 20, 'x'); },
         "more than a save can be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::ordered_json r = record;
        c.make(r);
        std::ofstream(json) << r.dump();
        Outcome run = Game("save write '" + json.string() + "' '" + file.string() + "'", true);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        // A refusal must leave nothing behind. Both cases use the same path, so a file left by the
        // first would fail the second as well.
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(SaveCommandTest, BrokenFilesAndBadArgumentsGiveTheirStatus) {
    const std::string bad = (dir_ / "bad.dat").string();
    std::string text = ReadText(SaveFixturePath("typical", "dat"));
    // Cuts the record off after 1000 bytes and ends it with a newline. The fixture has to be
    // longer than that, or the file would still be whole.
    std::ofstream(bad) << text.substr(0, 1000) << "\n";
    Outcome broken = Game("save dump '" + bad + "'", true);
    EXPECT_EQ(broken.status, 1);
    // The first newline is also the last character, so the error is a single line even with stderr
    // included.
    EXPECT_EQ(broken.out.find('\n'), broken.out.size() - 1);
    EXPECT_NE(broken.out.find("at byte offset"), std::string::npos) << broken.out;
    EXPECT_NE(broken.out.find("record"), std::string::npos) << broken.out;

    const std::string badJson = (dir_ / "bad.json").string();
    // Well-formed JSON with a single field, so the refusal cannot come from the JSON syntax.
    std::ofstream(badJson) << "{\"TotalScore\": 1}";
    Outcome json = Game("save write '" + badJson + "' '" + (dir_ / "x.dat").string() + "'", true);
    EXPECT_EQ(json.status, 1);
    EXPECT_FALSE(fs::exists(dir_ / "x.dat"));

    EXPECT_EQ(Game("save").status, 2);
    EXPECT_EQ(Game("save dump").status, 2);
    EXPECT_EQ(Game("save frobnicate x").status, 2);
    EXPECT_EQ(Game("save write only-one").status, 2);
    // The arguments are well formed here and only the file is missing, hence 1 and not 2.
    EXPECT_EQ(Game("save dump '" + (dir_ / "missing.dat").string() + "'").status, 1);
}

}  // namespace
}  // namespace vm
