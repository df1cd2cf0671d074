/*
 * Checks the conversion between a Configuration and its bytes, and the writing of those bytes to
 * disk, against files laid out by hand. Decoding is tried on prefixes of a full file and on a
 * directory with no zero byte; encoding is compared byte for byte. The write test works through
 * the shared settingsFile, which holds both the configuration and the path, and replaces the fsync
 * call of safeWrite with a failing one.
 */
#include "config/settings_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "config/settings_bytes.h"
#include "platform/safe_write.h"
#include "support/temp_dir.h"
#include "support/test_state.h"

namespace tram::config {
namespace {

namespace fs = std::filesystem;
using Bytes = test::SettingsBytes;
using test::kCustomSettingsFile;
using test::kDefaultSettingsFile;

class SettingsCodec : public test::StateTest {};

// Each case decodes the first `length` bytes of the custom file: the fields
// wholly inside take the file's values, the rest keep their defaults.
struct PrefixCase {
    const char* label;
    std::size_t length;
    bool complete;
    int fieldsRead;  // 0 none ... 5 all: port, IRQ, directory, colours, switch box
};
// The fields end at bytes 2, 3, 69, 93 and 97: two for the port, one for the IRQ, 66 for the
// directory, 24 for the colours and four for the switch box. The lengths one short of an end show
// that a field cut off in the middle is not taken in part.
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

TEST_F(SettingsCodec, ShortRecordKeepsDefaultsFromTheFirstMissingField) {
    const Configuration defaults;
    for (const auto& c : kPrefixCases) {
        Configuration got;
        EXPECT_EQ(decodeConfiguration(std::span(kCustomSettingsFile.data(), c.length), got),
                  c.complete)
            << c.label;
        EXPECT_EQ(got.mpuPort, c.fieldsRead >= 1 ? 0x0340 : defaults.mpuPort) << c.label;
        EXPECT_EQ(got.mpuIrq, c.fieldsRead >= 2 ? 5 : defaults.mpuIrq) << c.label;
        EXPECT_EQ(defaultDirectory(got), c.fieldsRead >= 3 ? "/home/u/songs" : "") << c.label;
        EXPECT_EQ(got.colours[1].highlighted, c.fieldsRead >= 4 ? 3 : 9) << c.label;
        EXPECT_EQ(got.switchBox[0], c.fieldsRead >= 5 ? 3 : 0) << c.label;
    }
}

TEST_F(SettingsCodec, DefaultsEncodeToTheHandWrittenBytes) {
    auto bytes = encodeConfiguration(Configuration{});
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), kDefaultSettingsFile);
}

TEST_F(SettingsCodec, DirectoryWithoutZeroByteIsCutAt65) {
    Bytes b = kDefaultSettingsFile;
    // Fills all 66 directory bytes, up to the first colour at byte 69, so no zero is left to end
    // the text.
    std::fill(b.begin() + 3, b.begin() + 69, 'a');
    Configuration got;
    ASSERT_TRUE(decodeConfiguration(b, got));
    EXPECT_EQ(defaultDirectory(got), std::string(65, 'a'));
    EXPECT_EQ(got.colours[0].highlighted, 9);  // the colours were not overrun
}

TEST_F(SettingsCodec, ColoursAreMaskedWhereUsed) {
    Configuration c;
    // Four bits count for the first two values and three for the background: 0xFF gives 15, 0x1A
    // gives 10 and 0x0F gives 7.
    c.colours[6] = {0xFF, 0x1A, 0x0F};
    EXPECT_EQ(highlightedColour(c, screen::ColourUse::ErrorMessage), 15);
    EXPECT_EQ(normalColour(c, screen::ColourUse::ErrorMessage), 10);
    EXPECT_EQ(backgroundColour(c, screen::ColourUse::ErrorMessage), 7);
    EXPECT_EQ(highlightedColour(c, screen::ColourUse::HelpWindow), 14);
}

TEST_F(SettingsCodec, WriteGoesToTheWritePathAndAFailureCarriesTheSystemsText) {
    test::TempDir dir;
    settingsFile.writePath = dir / "TRAMBELO.INI";
    settingsFile.config.mpuIrq = 5;
    ASSERT_TRUE(writeSettingsFile());
    Bytes want = kDefaultSettingsFile;
    want[2] = 5;
    const std::string written = test::readFileText(dir / "TRAMBELO.INI");
    EXPECT_EQ(Bytes(written.begin(), written.end()), want);

    // Makes the write fail at its sync, so the bytes with IRQ 7 must not replace the file that
    // holds IRQ 5.
    platform::safeWrite.calls.fsync = [](int) {
        errno = EIO;
        return -1;
    };
    settingsFile.config.mpuIrq = 7;
    const Result<Done> failed = writeSettingsFile();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, EIO);
    EXPECT_EQ(failed.error().detail, std::strerror(EIO));
    EXPECT_EQ(test::readFileText(dir / "TRAMBELO.INI"), written) << "the old file stays";
}

}  // namespace
}  // namespace tram::config
