/*
 * Tests how the settings are read, changed and written back, and how the switch box byte is made
 * and sent. Each test runs in a scratch directory with PATH and the support path variable under
 * its control, so the search for TRAMBELO.INI meets just what the test put there. A typical test
 * plants a file, calls readConfiguration, edits config::settingsFile.config and compares the bytes
 * left by writeConfiguration. The read must come first, because it settles where the write goes.
 * Notices are collected in a vector through the keyNotice hook.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/key_notice.h"
#include "app/support_files.h"
#include "config/settings_bytes.h"
#include "platform/safe_write.h"
#include "platform/switch_box_port.h"
#include "support/temp_dir.h"
#include "support/test_state.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::kCustomSettingsFile;
using test::kDefaultSettingsFile;

// Shared by the whole process because captureNotice has no other place to put its lines; SetUp
// empties it so that one test's notices are not counted in the next.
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
        // getenv gives null when PATH is unset, and a std::string must not be assigned from null.
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
        fs::create_directory(dir / "cwd");
        fs::create_directory(dir / "tram");
        fs::current_path(dir / "cwd");
        ::setenv("PATH", (dir / "empty-path").c_str(), 1);
        ::unsetenv(kSupportPathVariable);
    }
    // The current directory and the environment belong to the process, so they would carry over
    // into later tests. Leaving the scratch directory here also comes before the dir member is
    // destroyed.
    void TearDown() override {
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

TEST_F(SettingsFile, SwitchBoxByteTwoBitsPerPort) {
    struct Case {
        std::array<std::uint8_t, 4> inputs;
        std::uint8_t want;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, 0xE4}, {{3, 0, 0, 0}, 0x03},    {{0, 0, 0, 3}, 0xC0},
        {{1, 1, 1, 1}, 0x55}, {{7, 4, 0xFE, 0}, 0x23},  // out-of-range values lose their high bits
    };
    // Port i takes bits 2i and 2i+1. For {0, 1, 2, 3} that is 0 + (1 << 2) + (2 << 4) + (3 << 6) =
    // 0xE4. In the last case 7, 4 and 0xFE are cut to 3, 0 and 2, which gives 0x23.
    for (const auto& c : cases) EXPECT_EQ(switchBoxByte(c.inputs), c.want);
}

TEST_F(SettingsFile, ThreeByteFileSetsPortAndIrqAndSaysSo) {
    // The port is stored low byte first, so 0x20 0x03 reads as 0x0320, and the third byte is the
    // IRQ. The colours and switch box checked below are not in the file.
    writeBytes(dir / "cwd" / "TRAMBELO.INI", {0x20, 0x03, 0x07});
    readConfiguration();
    EXPECT_EQ(config::settingsFile.config.mpuPort, 0x0320);
    EXPECT_EQ(config::settingsFile.config.mpuIrq, 7);
    EXPECT_EQ(config::defaultDirectory(config::settingsFile.config), "");
    EXPECT_EQ(config::settingsFile.config.colours[2].normal, 3);
    EXPECT_EQ(config::settingsFile.config.switchBox[3], 3);
    EXPECT_EQ(notices, std::vector<std::string>{"Error reading TRAMBELO.INI.  Press a key...\a"});
}

TEST_F(SettingsFile, LongFileLoadsSilently) {
    writeBytes(dir / "cwd" / "TRAMBELO.INI", kCustomSettingsFile);
    readConfiguration();
    EXPECT_EQ(config::settingsFile.config.mpuPort, 0x0340);
    EXPECT_EQ(config::settingsFile.config.switchBox[0], 3);
    EXPECT_TRUE(notices.empty());
}

TEST_F(SettingsFile, NoFileWritesDefaultsIntoTheStartDirectory) {
    readConfiguration();
    EXPECT_TRUE(notices.empty());
    fs::create_directory(dir / "elsewhere");
    fs::current_path(dir / "elsewhere");  // start-up moves to the work-file directory
    ASSERT_TRUE(writeConfiguration());
    EXPECT_EQ(readBytes(dir / "cwd" / "TRAMBELO.INI"), kDefaultSettingsFile);
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "TRAMBELO.INI"));
}

TEST_F(SettingsFile, WritesBackWhereItWasRead) {
    ::setenv(kSupportPathVariable, (dir / "tram").c_str(), 1);
    writeBytes(dir / "tram" / "TRAMBELO.INI", kCustomSettingsFile);
    readConfiguration();
    config::settingsFile.config.mpuIrq = 3;
    // A write that went by the current directory would now land in dir itself, which the last
    // check rules out.
    fs::current_path(dir.path());
    findSupportFile("TRAMBELO.HLP");  // the search's cache now holds another name
    ASSERT_TRUE(writeConfiguration());
    // The file written is 97 bytes long whatever the length of the one read, and the edited IRQ
    // sits at offset 2.
    Bytes want(kCustomSettingsFile.begin(), kCustomSettingsFile.begin() + 97);
    want[2] = 3;
    EXPECT_EQ(readBytes(dir / "tram" / "TRAMBELO.INI"), want);
    EXPECT_FALSE(fs::exists(dir / "TRAMBELO.INI"));
}

TEST_F(SettingsFile, FailedWriteSaysSoAndKeepsTheOldFile) {
    writeBytes(dir / "cwd" / "TRAMBELO.INI", kCustomSettingsFile);
    readConfiguration();
    config::settingsFile.config.mpuIrq = 3;
    // The failure comes at fsync, after the data has been written, so the old file survives only
    // if the new bytes did not go straight into it.
    platform::safeWrite.calls.fsync = [](int) {
        errno = EIO;
        return -1;
    };
    EXPECT_FALSE(writeConfiguration());
    EXPECT_EQ(notices, std::vector<std::string>{"Error writing TRAMBELO.INI.  Press a key..."});
    EXPECT_EQ(readBytes(dir / "cwd" / "TRAMBELO.INI"), kCustomSettingsFile);
}

TEST_F(SettingsFile, ApplyingTheSwitchBoxWritesItsByte) {
    writeBytes(dir / "box", {0x00});
    ::setenv(platform::kSwitchBoxVariable, (dir / "box").c_str(), 1);
    // Port 0 is in the lowest bits: 3 + (2 << 2) + (1 << 4) + 0 = 0x1B. An ordinary file stands in
    // for the device.
    applySwitchBox({3, 2, 1, 0});
    EXPECT_EQ(readBytes(dir / "box"), Bytes{0x1B});
    EXPECT_TRUE(test::capturedMessages().empty());
    ::setenv(platform::kSwitchBoxVariable, (dir / "missing").c_str(), 1);
    applySwitchBox({3, 2, 1, 0});
    EXPECT_TRUE(test::wasReported("Cannot set the switch box"));
}

}  // namespace
}  // namespace tram::app
