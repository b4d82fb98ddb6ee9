/*
 * Checks how the game's progress record goes to disk and comes back, using real files in a
 * temporary data folder made afresh for each test. Most tests put some content at the save path,
 * load it through SaveDataSerial, and then compare the record, the log lines and the files left
 * behind. The outcomes tested differ in what happens to the file: an absent one is created by the
 * first save, an undecodable or oversized one is moved to a ".bad" name, and an unreadable one
 * stays put and blocks saving. Paths, the log and the write fault are process-wide state, so the
 * fixture sets or resets them around each test, and tests that count log lines depend on a cleared
 * log.
 */
#include "flow/SaveDataSerial.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../save/save_fixtures.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "save/Base64.h"
#include "save/NrbfReader.h"
#include "save/NrbfWriter.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::SaveFixturePath;

// Gives each test its own data folder and an empty log. The helpers work on the path
// SaveDataSerial reports, so they are usable only after SetUp has configured Paths.
class SaveDataSerialTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs this writable string, and
        // the final name is known only after the call.
        std::string pattern = (fs::temp_directory_path() / "vm-save-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        Paths::Configure(root_);
        Log::Clear();
    }
    void TearDown() override {
        // The fault outlives the test object, so a test that stops at a failed ASSERT before its
        // own reset would otherwise make saves in later tests fail.
        SetAtomicWriteFaultForTesting(AtomicWriteFault::None);
        Paths::Configure(std::nullopt);
        fs::remove_all(root_);
    }

    // Writes straight to the save path without the game's atomic writer, so any content, even a
    // broken one, can be planted. The stream closes on return, which means the file is complete
    // before the caller loads it.
    static void Put(const std::string& contents) {
        std::ofstream out(SaveDataSerial::SaveFilePath(), std::ios::binary);
        out << contents;
    }

    // A record unlike any fixture, standing for the scene's initial one.
    static GeneralGameData Initial() {
        GeneralGameData d;
        d.TotalCoins = 5;
        d.UnlockedCharactersID = {"ID_Grandma"};
        d.SelectedCharacterID = "ID_Grandma";
        return d;
    }

    // Besides returning the record, this leaves the fixture file at the save path and adds the
    // load's lines to the log. It uses EXPECT because a fatal ASSERT cannot be used in a function
    // that returns a value.
    static GeneralGameData Typical() {
        SaveDataSerial serial;
        GeneralGameData d;
        Put(ReadText(SaveFixturePath("typical", "dat")));
        EXPECT_TRUE(serial.LoadGeneralGameData(d));
        return d;
    }

    fs::path root_;
};

TEST_F(SaveDataSerialTest, NoFileLogsAndKeepsTheRecordThenTheFirstSaveCreatesIt) {
    SaveDataSerial serial;
    GeneralGameData d = Initial();
    EXPECT_FALSE(serial.LoadGeneralGameData(d));
    EXPECT_EQ(d, Initial());
    ASSERT_FALSE(Log::Lines().empty());
    // A missing file is the normal first start, so it is logged as information, whereas
    // undecodable and unreadable files are logged as errors.
    EXPECT_EQ(Log::Lines().back().level, LogLevel::Info);
    EXPECT_EQ(Log::Lines().back().text, "There is no save data!");

    d.CountPlayedGamesFromInstallGame = 1;
    ASSERT_TRUE(serial.SaveGeneralGameData(d));
    EXPECT_EQ(SaveDataSerial::SaveFilePath(), Paths::DataDirectory() / "General.dat");
    GeneralGameData loaded;
    ASSERT_TRUE(serial.LoadGeneralGameData(loaded));
    EXPECT_EQ(loaded, d);
    EXPECT_EQ(Log::Lines().back().text, "Game data loaded!");
    EXPECT_EQ(Log::Lines().back().level, LogLevel::Info);
}

TEST_F(SaveDataSerialTest, WritesOneLineOfBase64) {
    SaveDataSerial serial;
    const GeneralGameData d = Typical();
    ASSERT_TRUE(serial.SaveGeneralGameData64String(d));
    const std::string text = ReadText(SaveDataSerial::SaveFilePath().string());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // The first line end found is also the last character, which proves there is exactly one and
    // that the Base64 is not wrapped.
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    Base64Result b = Base64Decode(text);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.bytes, WriteGeneralGameDataNrbf(d));
}

TEST_F(SaveDataSerialTest, WhiteSpaceAfterTheLineKeepsTheProgress) {
    std::string text = ReadText(SaveFixturePath("typical", "dat"));
    // Drops the last character of the fixture, its line end, so that the first variant has none
    // and the others add exactly the white space they show.
    text.pop_back();
    const GeneralGameData expected = Typical();
    for (const std::string& variant :
         {text, text + "\r\n", text + "\n\n\n", text + "\r\n\r\n", text + " \t\n"}) {
        Put(variant);
        SaveDataSerial serial;
        GeneralGameData d;
        ASSERT_TRUE(serial.LoadGeneralGameData(d));
        EXPECT_EQ(d, expected);
    }
}

TEST_F(SaveDataSerialTest, NotCryptedFormHoldsTheRawBytes) {
    SaveDataSerial serial;
    const GeneralGameData d = Typical();
    ASSERT_TRUE(serial.SaveGeneralGameDataNotCrypted(d));
    const std::string raw = ReadText(SaveDataSerial::SaveFilePath().string());
    const std::vector<uint8_t> bytes = WriteGeneralGameDataNrbf(d);
    EXPECT_EQ(raw, std::string(bytes.begin(), bytes.end()));
    GeneralGameData loaded;
    ASSERT_TRUE(serial.LoadGeneralGameDataNotCrypted(loaded));
    EXPECT_EQ(loaded, d);
    // The Base64 reader refuses the raw form rather than guessing.
    GeneralGameData other = Initial();
    // This comes after the raw load because a failed decode moves the file aside, leaving nothing
    // at the path to read.
    EXPECT_FALSE(serial.LoadGeneralGameData(other));
    EXPECT_EQ(other, Initial());
}

// Every undecodable file: the caller's record stays, an error is logged, and the file is kept
// aside before any save can overwrite it.
TEST_F(SaveDataSerialTest, UndecodableFileIsKeptAsideAndTheRecordKept) {
    const std::string good = ReadText(SaveFixturePath("typical", "dat"));
    std::vector<uint8_t> bytes = Base64Decode(good).bytes;
    std::vector<uint8_t> wrongRoot = bytes;
    wrongRoot[1] = 5;  // the root id names a string
    std::vector<uint8_t> trailing = bytes;
    trailing.push_back(0);
    // The cases fail at different depths. "!!!!" has no Base64 characters, while "AAAA" is valid
    // Base64 for three zero bytes and so fails only as a record. The last three encoded cases are
    // well-formed Base64 around damaged bytes: one cut at 700, one with a changed root id, and one
    // with a byte added after the end.
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"bad Base64", "!!!!"},
        {"Base64 of nothing useful", "AAAA\n"},
        {"cut Base64", good.substr(0, 400)},
        {"cut NRBF", Base64Encode(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 700)) + "\n"},
        {"wrong root", Base64Encode(wrongRoot) + "\n"},
        {"bytes after the end", Base64Encode(trailing) + "\n"},
        {"plain text", "{\"TotalScore\": 1}\n"},
    };
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        // Removes the file kept by the case before, so the ".bad" file compared below can only
        // come from this one.
        fs::remove(SaveDataSerial::SaveFilePath().string() + ".bad");
        Put(contents);
        Log::Clear();
        SaveDataSerial serial;
        GeneralGameData d = Initial();
        EXPECT_FALSE(serial.LoadGeneralGameData(d));
        EXPECT_EQ(d, Initial());
        ASSERT_EQ(Log::Lines().size(), 1u);
        EXPECT_EQ(Log::Lines()[0].level, LogLevel::Error);
        EXPECT_NE(Log::Lines()[0].text.find("cannot be decoded"), std::string::npos);
        EXPECT_FALSE(Log::Contains("Game data loaded!"));
        // The bad file is moved, not copied: the save path is free afterwards, and the same object
        // may save again.
        EXPECT_FALSE(fs::exists(SaveDataSerial::SaveFilePath()));
        EXPECT_EQ(ReadText(SaveDataSerial::SaveFilePath().string() + ".bad"), contents);

        // The next save writes a fresh file and leaves the kept one alone.
        ASSERT_TRUE(serial.SaveGeneralGameData(d));
        EXPECT_EQ(ReadText(SaveDataSerial::SaveFilePath().string() + ".bad"), contents);
    }
}

TEST_F(SaveDataSerialTest, FailedSaveLeavesTheOldFileLoadable) {
    SaveDataSerial serial;
    const GeneralGameData old = Typical();
    ASSERT_TRUE(serial.SaveGeneralGameData(old));
    const std::string before = ReadText(SaveDataSerial::SaveFilePath().string());

    GeneralGameData newer = old;
    newer.CountPlayedGamesFromInstallGame += 1;
    newer.UnlockedCharactersID.push_back("ID_New");
    for (AtomicWriteFault fault : {AtomicWriteFault::OnWrite, AtomicWriteFault::BeforeRename}) {
        SCOPED_TRACE(static_cast<int>(fault));
        SetAtomicWriteFaultForTesting(fault);
        // The load at the end of the previous round logs a line of its own, which would break the
        // count of one below.
        Log::Clear();
        EXPECT_FALSE(serial.SaveGeneralGameData(newer));
        ASSERT_EQ(Log::Lines().size(), 1u);
        EXPECT_EQ(Log::Lines()[0].level, LogLevel::Error);
        // The fault must be off before the loop goes on, and the save after the loop needs it off
        // as well.
        SetAtomicWriteFaultForTesting(AtomicWriteFault::None);

        EXPECT_EQ(ReadText(SaveDataSerial::SaveFilePath().string()), before);
        GeneralGameData loaded;
        ASSERT_TRUE(serial.LoadGeneralGameData(loaded));
        EXPECT_EQ(loaded, old);
        // Nothing but the save itself is left in the folder.
        size_t files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(Paths::DataDirectory())) {
            ++files;
        }
        // A count of one rules out both a leftover temporary file and a ".bad" copy, since a
        // failed write says nothing against the old save.
        EXPECT_EQ(files, 1u);
    }
    // The caller still holds the newer record, and the next save writes it whole.
    ASSERT_TRUE(serial.SaveGeneralGameData(newer));
    GeneralGameData loaded;
    ASSERT_TRUE(serial.LoadGeneralGameData(loaded));
    EXPECT_EQ(loaded, newer);
}

// Whatever is at the save's path and cannot be read may be the player's only copy: it stays
// where it is, byte for byte, and nothing is written over it in that run.
TEST_F(SaveDataSerialTest, UnreadableFileIsNeverReplaced) {
    const fs::path path = SaveDataSerial::SaveFilePath();
    const std::string good = ReadText(SaveFixturePath("typical", "dat"));
    struct Case {
        const char* name;
        std::function<bool()> make;  // false: cannot be made unreadable here
    };
    const Case cases[] = {
        {"no permission",
         [&] {
             Put(good);
             // The check after this tries to read one character. If the open fails, the stream is
             // not good and the case holds; if the read works, the function returns false and the
             // case is skipped.
             fs::permissions(path, fs::perms::none);
             // The superuser reads a file whatever its mode.
             return !(std::ifstream(path) >> std::ws).good();
         }},
        {"a folder in its place",
         [&] {
             fs::create_directory(path);
             std::ofstream(path / "inside") << good;
             return true;
         }},
        {"a link that leads nowhere",
         [&] {
             // The target is never created. Calls that follow links see nothing here, so the
             // checks below use symlink_status, which looks at the link itself.
             fs::create_symlink(root_ / "gone", path);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.make()) {
            std::printf("case not tried: %s: this user reads files without read permission\n",
                        c.name);
        } else {
            const fs::file_status before = fs::symlink_status(path);
            SaveDataSerial serial;
            GeneralGameData d = Initial();
            Log::Clear();
            EXPECT_FALSE(serial.LoadGeneralGameData(d));
            EXPECT_EQ(d, Initial());
            ASSERT_EQ(Log::Lines().size(), 1u);
            EXPECT_EQ(Log::Lines()[0].level, LogLevel::Error);
            EXPECT_NE(Log::Lines()[0].text.find("cannot be read"), std::string::npos)
                << Log::Lines()[0].text;

            d.CountPlayedGamesFromInstallGame = 3;
            // The same object that failed to load must refuse all three ways of saving. The record
            // it holds is only the initial one, and writing it would replace progress that could
            // not be read.
            EXPECT_FALSE(serial.SaveGeneralGameData(d));
            EXPECT_FALSE(serial.SaveGeneralGameData64String(d));
            EXPECT_FALSE(serial.SaveGeneralGameDataNotCrypted(d));
            EXPECT_EQ(fs::symlink_status(path).type(), before.type());
            EXPECT_EQ(fs::symlink_status(path).permissions(), before.permissions());
            if (fs::is_directory(path)) {
                EXPECT_EQ(ReadText((path / "inside").string()), good);
            } else if (fs::is_regular_file(fs::symlink_status(path))) {
                // Read permission comes back only after the permissions were compared above;
                // without it the content could not be checked.
                fs::permissions(path, fs::perms::owner_read);
                EXPECT_EQ(ReadText(path.string()), good);
            }
            // Asks about the entry itself, so a dangling link moved to the ".bad" name would be
            // noticed too.
            EXPECT_FALSE(fs::exists(fs::symlink_status(path.string() + ".bad")));
        }
        // Runs for skipped cases as well, because the next case needs the path free to make its
        // folder or link. For a link, remove_all deletes the link and not what it points to.
        fs::remove_all(path);
    }
}

TEST_F(SaveDataSerialTest, OversizedFileIsKeptAsideUnread) {
    const fs::path path = SaveDataSerial::SaveFilePath();
    { std::ofstream out(path, std::ios::binary); }
    // One byte over the limit, the smallest size that must be refused.
    fs::resize_file(path, kMaxSaveFileBytes + 1);  // sparse: costs the disk nothing
    SaveDataSerial serial;
    GeneralGameData d = Initial();
    EXPECT_FALSE(serial.LoadGeneralGameData(d));
    EXPECT_EQ(d, Initial());
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_NE(Log::Lines()[0].text.find("was not read"), std::string::npos) << Log::Lines()[0].text;
    // The full size at the new name shows that the file was moved whole and not cut down to the
    // limit.
    EXPECT_EQ(fs::file_size(path.string() + ".bad"), kMaxSaveFileBytes + 1);
    EXPECT_TRUE(serial.SaveGeneralGameData(d));
}

TEST_F(SaveDataSerialTest, TemporaryFilesOfAKilledSaveGoAtTheNextStart) {
    // A process that has ended: its id names no one now.
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) {
        // _exit ends the child at once, without running the exit handlers or flushing the buffers
        // it inherited from the test process.
        _exit(0);
    }
    // Until it is waited for, an ended child still holds its process id and would look alive.
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const fs::path dir = Paths::DataDirectory();
    const fs::path killed = dir / (".General.dat.tmp." + std::to_string(dead) + ".0.0");
    // The parent of the test process stands for another program that is still running, so a file
    // carrying its id must be left alone.
    const fs::path running = dir / (".General.dat.tmp." + std::to_string(getppid()) + ".0.0");
    const fs::path other = dir / (".settings.json.tmp." + std::to_string(dead) + ".0.0");
    for (const fs::path& p : {killed, running, other}) {
        std::ofstream(p) << "half a sa";
    }
    Put(ReadText(SaveFixturePath("typical", "dat")));
    SaveDataSerial serial;
    GeneralGameData d;
    ASSERT_TRUE(serial.LoadGeneralGameData(d));
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running)) << "a save under way in another process";
    EXPECT_TRUE(fs::exists(other)) << "not a temporary file of the save";
}

TEST_F(SaveDataSerialTest, NullListsGoBackAsNullWhileEmpty) {
    GeneralGameData d = Initial();
    d.UnlockedCharactersID.clear();
    d.UnlockedCharactersIDIsNull = true;
    d.CharacterFeaturesListIsNull = true;
    const std::vector<uint8_t> bytes = WriteGeneralGameDataNrbf(d);
    NrbfRecordListing listing = ListNrbfRecords(bytes);
    ASSERT_TRUE(listing.ok);
    EXPECT_EQ(
        std::count(listing.kinds.begin(), listing.kinds.end(), "SystemClassWithMembersAndTypes"), 0)
        << "no list object at all";
    SaveFileDecode back = DecodeSaveFile(EncodeSaveFile(d, true), true);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.record, d);

    // A marked list that gained an item is a list again.
    d.UnlockedCharactersID.push_back("ID_Cookie");
    back = DecodeSaveFile(EncodeSaveFile(d, true), true);
    ASSERT_TRUE(back.ok);
    // The fields are compared one by one because d still has its null mark set, while the decoded
    // record has lost it. The mark counts only while the list is empty.
    EXPECT_FALSE(back.record.UnlockedCharactersIDIsNull);
    EXPECT_EQ(back.record.UnlockedCharactersID, d.UnlockedCharactersID);
    EXPECT_TRUE(back.record.CharacterFeaturesListIsNull);
}

TEST_F(SaveDataSerialTest, DecodeErrorsNameTheLayerAndTheOffset) {
    // The first four characters are a whole Base64 group, so the "!" is the first bad one, at
    // position 4 counting from zero.
    SaveFileDecode b64 = DecodeSaveFile("Zm9v!", true);
    ASSERT_FALSE(b64.ok);
    EXPECT_NE(b64.error.find("Base64"), std::string::npos);
    EXPECT_NE(b64.error.find("character 4"), std::string::npos);

    std::vector<uint8_t> bytes = Base64Decode(ReadText(SaveFixturePath("typical", "dat"))).bytes;
    bytes.resize(700);
    SaveFileDecode nrbf = DecodeSaveFile(std::string(bytes.begin(), bytes.end()), false);
    ASSERT_FALSE(nrbf.ok);
    EXPECT_NE(nrbf.error.find("MS-NRBF"), std::string::npos);
    // The offset is that of a record that starts before the cut at 700, and the error names the
    // record's kind along with it.
    EXPECT_NE(nrbf.error.find("at byte offset 603"), std::string::npos) << nrbf.error;
    EXPECT_NE(nrbf.error.find("ClassWithMembersAndTypes"), std::string::npos) << nrbf.error;
}

// The largest record the reader takes is written; one byte of Base64 more and the previous save
// stays, said once, and a later record that fits is saved again.
TEST_F(SaveDataSerialTest, TheWriterRefusesWhatTheReaderWouldRefuseAndKeepsThePreviousSave) {
    SaveDataSerial serial;
    const GeneralGameData previous = Typical();
    ASSERT_TRUE(serial.SaveGeneralGameData(previous));
    const std::string previousText = ReadText(SaveDataSerial::SaveFilePath().string());

    // The string's bytes go into the MS-NRBF stream one for one (its length prefix is the same
    // size for every length tried here); Base64 makes four characters of every three bytes.
    GeneralGameData big = previous;
    // The probe measures everything in the stream apart from the string. A length prefix holds
    // seven bits per byte, so lengths from 2,097,152 to 268,435,455 take four bytes, and
    // 12,000,000 lies among them.
    const size_t probe = 12000000;
    big.SelectedCharacterID = std::string(probe, 'x');
    const size_t probeBytes = WriteGeneralGameDataNrbf(big).size();
    // The division comes first, to count whole groups of four characters. With a limit of 101, for
    // example, 100 / 4 * 3 gives 75 bytes, which encode to 100 characters plus the line end. A
    // 76th byte would start a new group and make 105.
    const size_t mostBytes = (kMaxSaveFileBytes - 1) / 4 * 3;  // Base64 plus the line end
    const size_t longest = probe + (mostBytes - probeBytes);

    big.SelectedCharacterID = std::string(longest + 1, 'x');
    ASSERT_GT(EncodeSaveFile(big, true).size(), kMaxSaveFileBytes);
    Log::Clear();
    EXPECT_FALSE(serial.SaveGeneralGameData(big));
    // The repeated refusal must add no second log line, or every save attempt during play would
    // log the same message.
    EXPECT_FALSE(serial.SaveGeneralGameData(big));
    EXPECT_EQ(ReadText(SaveDataSerial::SaveFilePath().string()), previousText);
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_NE(Log::Lines()[0].text.find("more than a save can be"), std::string::npos)
        << Log::Lines()[0].text;
    EXPECT_NE(Log::Lines()[0].text.find("the previous save is kept"), std::string::npos);

    big.SelectedCharacterID = std::string(longest, 'x');
    ASSERT_LE(EncodeSaveFile(big, true).size(), kMaxSaveFileBytes);
    EXPECT_TRUE(serial.SaveGeneralGameData(big));
    // A new object reads the file, so the result cannot come from anything the saving object
    // remembers.
    SaveDataSerial next;
    GeneralGameData loaded;
    ASSERT_TRUE(next.LoadGeneralGameData(loaded));
    EXPECT_EQ(loaded, big);
}

// A player keeps the save in a synced folder through a link: the link stays, its target gets
// the progress, and a bad target is kept aside beside itself.
TEST_F(SaveDataSerialTest, ASaveThatIsALinkIsWrittenThroughIt) {
    const fs::path path = SaveDataSerial::SaveFilePath();
    const fs::path synced = root_ / "synced";
    fs::create_directories(synced);
    // A relative target is resolved from the folder that holds the link, so this works because the
    // data folder lies directly under root_.
    fs::create_symlink("../synced/General.dat", path);
    {
        std::ofstream(synced / "General.dat", std::ios::binary)
            << ReadText(SaveFixturePath("typical", "dat"));
    }
    SaveDataSerial serial;
    GeneralGameData d = Initial();
    ASSERT_TRUE(serial.LoadGeneralGameData(d));
    d.CountPlayedGamesFromInstallGame += 1;
    ASSERT_TRUE(serial.SaveGeneralGameData(d));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
    EXPECT_EQ(ReadText((synced / "General.dat").string()), EncodeSaveFile(d, true));
    // Only the save itself may be in the target's folder, so a temporary file left there by the
    // write would fail the test.
    EXPECT_EQ(std::count_if(fs::directory_iterator(synced), fs::directory_iterator(),
                            [](const auto&) { return true; }),
              1);

    { std::ofstream(synced / "General.dat", std::ios::binary) << "not a save"; }
    GeneralGameData again = Initial();
    EXPECT_FALSE(SaveDataSerial().LoadGeneralGameData(again));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
    EXPECT_EQ(ReadText((synced / "General.dat.bad").string()), "not a save");
    // The bad target has been moved aside, so the link leads nowhere for the moment. A new object
    // still saves through it and creates the target again, unlike the object in the dangling link
    // case above, whose load had failed.
    ASSERT_TRUE(SaveDataSerial().SaveGeneralGameData(d));
    EXPECT_EQ(ReadText((synced / "General.dat").string()), EncodeSaveFile(d, true));
}

}  // namespace
}  // namespace vm
