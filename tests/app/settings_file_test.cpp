/*
 * Checks how the settings record is decoded, encoded, found on disk and written back, and how its
 * switch box values become one output byte. Pure conversion tests compare against byte strings
 * built by hand, so an error shared by encoder and decoder cannot hide. The file tests run in a
 * temporary tree with PATH and the support variable under control, and go through the shared
 * settingsFile: readConfiguration() fills it and settles where writeConfiguration() will later
 * write. Notices are captured in a global list in place of waiting for a key.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/key_notice.h"
#include "app/support_files.h"
#include "platform/safe_write.h"
#include "platform/switch_box_port.h"
#include "support/temp_dir.h"
#include "support/test_state.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The defaults as the file holds them, written out by hand.
const Bytes kDefaultFile = [] {
    // The port is stored low byte first, so 0x30 0x03 means 0x0330; the third byte is the IRQ.
    Bytes b{0x30, 0x03, 0x02};
    // The directory takes 66 bytes, all zero when none is set. With 3 bytes before it, 24 colour
    // bytes and 4 switch box bytes after it, the record is 97 bytes long.
    b.resize(3 + 66, 0);
    for (std::uint8_t v :
         {9, 7, 0, 9, 7, 0, 15, 3, 0, 15, 15, 5, 0, 0, 5, 15, 3, 0, 15, 15, 4, 14, 15, 1})
        b.push_back(v);
    for (std::uint8_t v : {0, 1, 2, 3}) b.push_back(v);
    return b;
}();

// A full file with every field away from its default, plus 23 bytes of tail.
const Bytes kCustomFile = [] {
    Bytes b{0x40, 0x03, 0x05};
    std::string dir = "/home/u/songs";
    b.insert(b.end(), dir.begin(), dir.end());
    b.resize(3 + 66, 0);
    // Three bytes per colour role, so role 1 starts at the fourth byte and its highlighted colour
    // is 3, where the default is 9.
    for (int i = 0; i < 24; ++i) b.push_back(static_cast<std::uint8_t>(i % 8));
    for (std::uint8_t v : {3, 2, 1, 0}) b.push_back(v);
    b.resize(120, 0xAA);
    return b;
}();

// Global because the notice hook is a plain function with no fixture to reach. It outlives a test,
// so SetUp() empties it.
std::vector<std::string> notices;
void captureNotice(std::string_view line) {
    notices.emplace_back(line);
}

class SettingsFile : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        notices.clear();
        keyNotice.show = captureNotice;
        oldCwd_ = fs::current_path();
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
        fs::create_directory(dir / "cwd");
        fs::create_directory(dir / "tram");
        // Done after the old directory and PATH are saved, since TearDown() has to restore them.
        // PATH then names a directory that was not created, so a search along it finds no settings
        // file from the machine.
        fs::current_path(dir / "cwd");
        ::setenv("PATH", (dir / "empty-path").c_str(), 1);
        ::unsetenv(kSupportPathVariable);
    }
    void TearDown() override {
        // The process must leave the temporary tree before the fixture's TempDir member is
        // destroyed, which happens after TearDown().
        fs::current_path(oldCwd_);
        ::setenv("PATH", oldPath_.c_str(), 1);
        ::unsetenv(kSupportPathVariable);
        ::unsetenv(platform::kSwitchBoxVariable);
        StateTest::TearDown();
    }
    static void writeBytes(const fs::path& p, const Bytes& b) {
        test::writeFileText(p, std::string(b.begin(), b.end()));
    }
    static Bytes readBytes(const fs::path& p) {
        std::string s = test::readFileText(p);
        return Bytes(s.begin(), s.end());
    }
    test::TempDir dir;
    fs::path oldCwd_;
    std::string oldPath_;
};

// Each case decodes the first `length` bytes of the custom file: the fields
// wholly inside take the file's values, the rest keep their defaults.
struct PrefixCase {
    const char* label;
    std::size_t length;
    bool complete;
    int fieldsRead;  // 0 none ... 5 all: port, IRQ, directory, colours, switch box
};
// The lengths sit on both sides of the field ends: 3 after the IRQ, 69 after the directory, 93
// after the colours and 97 after the switch box.
const PrefixCase kPrefixCases[] = {
    {"empty", 0, false, 0},
    {"half the port", 1, false, 0},
    {"port and IRQ", 3, false, 2},
    {"directory one short", 68, false, 2},
    {"directory", 69, false, 3},
    {"colours one short", 92, false, 3},
    {"switch box one short", 96, false, 4},
    {"exact", 97, true, 5},
    {"longer", 120, true, 5},
};

TEST_F(SettingsFile, ShortRecordKeepsDefaultsFromTheFirstMissingField) {
    const Configuration defaults;
    for (const auto& c : kPrefixCases) {
        // A fresh object for each case, so that values decoded from one prefix cannot pass for
        // those of the next.
        Configuration got;
        EXPECT_EQ(decodeConfiguration(std::span(kCustomFile.data(), c.length), got), c.complete)
            << c.label;
        EXPECT_EQ(got.mpuPort, c.fieldsRead >= 1 ? 0x0340 : defaults.mpuPort) << c.label;
        EXPECT_EQ(got.mpuIrq, c.fieldsRead >= 2 ? 5 : defaults.mpuIrq) << c.label;
        EXPECT_EQ(defaultDirectory(got), c.fieldsRead >= 3 ? "/home/u/songs" : "") << c.label;
        // The colours count as one field. This byte is at offset 72, inside the 92-byte prefix,
        // and must still be the default 9 because the last colour byte is missing.
        EXPECT_EQ(got.colours[1].highlighted, c.fieldsRead >= 4 ? 3 : 9) << c.label;
        // The same holds for the switch box: its first byte, at offset 93, is within the 96-byte
        // prefix but is not taken.
        EXPECT_EQ(got.switchBox[0], c.fieldsRead >= 5 ? 3 : 0) << c.label;
    }
}

TEST_F(SettingsFile, DefaultsEncodeToTheHandWrittenBytes) {
    auto bytes = encodeConfiguration(Configuration{});
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), kDefaultFile);
}

TEST_F(SettingsFile, DirectoryWithoutZeroByteIsCutAt65) {
    Bytes b = kDefaultFile;
    // Fills all 66 directory bytes, leaving no terminator. Decoding keeps 65 characters, so the
    // last place is free for the zero.
    std::fill(b.begin() + 3, b.begin() + 69, 'a');
    Configuration got;
    ASSERT_TRUE(decodeConfiguration(b, got));
    EXPECT_EQ(defaultDirectory(got), std::string(65, 'a'));
    EXPECT_EQ(got.colours[0].highlighted, 9);  // the colours were not overrun
}

TEST_F(SettingsFile, ColoursAreMaskedWhereUsed) {
    Configuration c;
    // Stored values stay as they are and the accessors mask them: 0xFF gives 15 and 0x1A gives 10
    // with four bits, while the background keeps three, so 0x0F gives 7.
    c.colours[6] = {0xFF, 0x1A, 0x0F};
    EXPECT_EQ(highlightedColour(c, ColourRole::ErrorMessage), 15);
    EXPECT_EQ(normalColour(c, ColourRole::ErrorMessage), 10);
    EXPECT_EQ(backgroundColour(c, ColourRole::ErrorMessage), 7);
    EXPECT_EQ(highlightedColour(c, ColourRole::HelpWindow), 14);
}

TEST_F(SettingsFile, SwitchBoxByteTwoBitsPerPort) {
    struct Case {
        std::array<std::uint8_t, 4> inputs;
        std::uint8_t want;
    };
    // Input n goes into bits 2n and 2n+1. For {0, 1, 2, 3} that is 0 + 4 + 32 + 192 = 0xE4; {7, 4,
    // 0xFE, 0} is first cut to {3, 0, 2, 0}, giving 3 + 32 = 0x23.
    const Case cases[] = {
        {{0, 1, 2, 3}, 0xE4}, {{3, 0, 0, 0}, 0x03},    {{0, 0, 0, 3}, 0xC0},
        {{1, 1, 1, 1}, 0x55}, {{7, 4, 0xFE, 0}, 0x23},  // out-of-range values lose their high bits
    };
    for (const auto& c : cases) EXPECT_EQ(switchBoxByte(c.inputs), c.want);
}

TEST_F(SettingsFile, ThreeByteFileSetsPortAndIrqAndSaysSo) {
    writeBytes(dir / "cwd" / "TRAMBELO.INI", {0x20, 0x03, 0x07});
    readConfiguration();
    EXPECT_EQ(settingsFile.config.mpuPort, 0x0320);
    EXPECT_EQ(settingsFile.config.mpuIrq, 7);
    EXPECT_EQ(defaultDirectory(settingsFile.config), "");
    EXPECT_EQ(settingsFile.config.colours[2].normal, 3);
    EXPECT_EQ(settingsFile.config.switchBox[3], 3);
    EXPECT_EQ(notices, std::vector<std::string>{"Error reading TRAMBELO.INI.  Press a key...\a"});
}

TEST_F(SettingsFile, LongFileLoadsSilently) {
    // The 120-byte file holds the full record, so the 23 bytes after it are ignored without a
    // notice.
    writeBytes(dir / "cwd" / "TRAMBELO.INI", kCustomFile);
    readConfiguration();
    EXPECT_EQ(settingsFile.config.mpuPort, 0x0340);
    EXPECT_EQ(settingsFile.config.switchBox[0], 3);
    EXPECT_TRUE(notices.empty());
}

TEST_F(SettingsFile, NoFileWritesDefaultsIntoTheStartDirectory) {
    readConfiguration();
    EXPECT_TRUE(notices.empty());
    fs::create_directory(dir / "elsewhere");
    fs::current_path(dir / "elsewhere");  // start-up moves to the work-file directory
    // The target was fixed when the settings were read, even though no file was found then, so the
    // later change of directory does not move it.
    ASSERT_TRUE(writeConfiguration());
    EXPECT_EQ(readBytes(dir / "cwd" / "TRAMBELO.INI"), kDefaultFile);
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "TRAMBELO.INI"));
}

TEST_F(SettingsFile, WritesBackWhereItWasRead) {
    ::setenv(kSupportPathVariable, (dir / "tram").c_str(), 1);
    writeBytes(dir / "tram" / "TRAMBELO.INI", kCustomFile);
    readConfiguration();
    settingsFile.config.mpuIrq = 3;
    // Moves away so that a write relative to the current directory would leave a stray file here,
    // which the last check would catch.
    fs::current_path(dir.path());
    findSupportFile("TRAMBELO.HLP");  // the search's cache now holds another name
    ASSERT_TRUE(writeConfiguration());
    // Writing back produces the 97-byte record alone; the tail of the longer file is dropped. Byte
    // 2 is the changed IRQ.
    Bytes want(kCustomFile.begin(), kCustomFile.begin() + 97);
    want[2] = 3;
    EXPECT_EQ(readBytes(dir / "tram" / "TRAMBELO.INI"), want);
    EXPECT_FALSE(fs::exists(dir / "TRAMBELO.INI"));
}

TEST_F(SettingsFile, FailedWriteSaysSoAndKeepsTheOldFile) {
    writeBytes(dir / "cwd" / "TRAMBELO.INI", kCustomFile);
    readConfiguration();
    settingsFile.config.mpuIrq = 3;
    // Fails at the sync, after data has been written. The old contents can survive this because
    // they are not overwritten in place.
    platform::safeWrite.calls.fsync = [](int) {
        errno = EIO;
        return -1;
    };
    EXPECT_FALSE(writeConfiguration());
    EXPECT_EQ(notices, std::vector<std::string>{"Error writing TRAMBELO.INI.  Press a key..."});
    EXPECT_EQ(readBytes(dir / "cwd" / "TRAMBELO.INI"), kCustomFile);
}

TEST_F(SettingsFile, ApplyingTheSwitchBoxWritesItsByte) {
    writeBytes(dir / "box", {0x00});
    ::setenv(platform::kSwitchBoxVariable, (dir / "box").c_str(), 1);
    // An ordinary file takes the place of the device. The inputs pack to 3 + (2 << 2) + (1 << 4) +
    // 0 = 0x1B.
    applySwitchBox({3, 2, 1, 0});
    EXPECT_EQ(readBytes(dir / "box"), Bytes{0x1B});
    EXPECT_TRUE(test::capturedMessages().empty());
    ::setenv(platform::kSwitchBoxVariable, (dir / "missing").c_str(), 1);
    applySwitchBox({3, 2, 1, 0});
    EXPECT_TRUE(test::wasReported("Cannot set the switch box"));
}

}  // namespace
}  // namespace tram::app
