/*
 * Drives the time, tempo, meter, key, auto-save and switch box dialogs with scripted keys. A test
 * queues its keys first and then calls the command, which reads them, so the queue has to end with
 * a key that closes the dialog. The outcome is read from the global time, song and settings state,
 * and often from the flag that marks the work as changed. The switch box tests also use a settings
 * file and an ordinary file that receives the byte sent to the box.
 */
#include "app/time_settings_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/song_files.h"
#include "app/switch_box_dialog.h"
#include "config/settings_file.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "store/work_changed.h"
#include "support/headless_screen.h"
#include "support/temp_dir.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/pitch_names.h"
#include "time/smpte.h"
#include "time/tempo_map.h"
#include "time/time_format.h"
#include "views/view_framework.h"

namespace tram::app {
namespace {

namespace keys = platform::key_codes;

class TimeSettings : public test::ScreenTest {};

TEST_F(TimeSettings, TimeFormatSwitchesToSmpte25AndBack) {
    platform::scriptKeys("c");
    platform::scriptKey(keys::Return);
    timeFormatCommand();
    EXPECT_EQ(time::timeFormat.format, 2);
    EXPECT_EQ(time::smpte.fps, 25u);
    EXPECT_EQ(time::formatTime(0), " 00:00:00:00");
    EXPECT_TRUE(store::isWorkChanged());
    platform::scriptKeys("a");
    platform::scriptKey(keys::Return);
    timeFormatCommand();
    EXPECT_EQ(time::timeFormat.format, 0);
    EXPECT_EQ(time::formatTime(0), "    1:01:000");
}

TEST_F(TimeSettings, TimeFormatTakesTheTypedOffset) {
    platform::scriptKeys("e");
    platform::scriptKey(keys::Tab);
    platform::scriptKey(keys::CtrlU);
    platform::scriptKeys("01:00:00:00");
    platform::scriptKey(keys::Return);
    timeFormatCommand();
    EXPECT_EQ(time::smpte.smpteOffset, 108000u);  // one hour at 30 frames per second
    // Tick 0 lies at the offset itself, and 60 * 60 * 30 = 108000 frames read as one hour.
    EXPECT_EQ(time::formatTime(0), " 01:00:00:00");
}

TEST_F(TimeSettings, CancelledTimeFormatChangesNothing) {
    platform::scriptKeys("c");
    platform::scriptKey(keys::Escape);
    timeFormatCommand();
    // The c had already picked another format when Escape came, so the choice must be dropped and
    // the work left unmarked.
    EXPECT_EQ(time::timeFormat.format, 0);
    EXPECT_FALSE(store::isWorkChanged());
}

TEST_F(TimeSettings, MeterSetsTheMeterInForceAtNow) {
    platform::scriptKeys("6");
    platform::scriptKey(keys::Tab);
    platform::scriptKeys("d");  // eighth notes
    platform::scriptKey(keys::Return);
    meterSettingsCommand();
    const time::MeterEntry e = time::meterAtTick(0);
    EXPECT_EQ(e.numerator, 6);
    EXPECT_EQ(e.denominatorExponent, 3);
    // A quarter note is 120 ticks. Exponent 3 means a denominator of 8, so a beat is 60 ticks and
    // six of them make 360.
    EXPECT_EQ(e.ticksPerMeasure, 360);
    // The entry at tick 0 is changed in place; a count of 2 would mean a second entry had been
    // added.
    EXPECT_EQ(time::meterCount(), 1u);
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(TimeSettings, KeySignatureSpellsWithFlats) {
    platform::scriptKeys("f");
    platform::scriptKey(keys::Return);
    keySignatureCommand();
    EXPECT_EQ(time::keySignature.tonic, 5);
    // 61 is 5 * 12 + 1, one semitone above C in octave 5. The chosen key decides that it is
    // spelled Db and not C#.
    EXPECT_EQ(time::pitchName(61), "Db5");
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(TimeSettings, TempoWindowEscapeRestoresWhatWasThere) {
    platform::scriptKeys("++]");
    platform::scriptKey(keys::Tab);
    platform::scriptKey(keys::Down);  // offset 3 becomes current
    platform::scriptKeys("+");
    platform::scriptKey(keys::Escape);
    tempoSettingsCommand();
    // The keys before Escape step the tempo to 100 + 1 + 1 + 10 = 112, move the current offset
    // from index 1 to 2 and raise that offset. All three must be back at their old values.
    EXPECT_EQ(time::tempoAtTick(0), 100);
    EXPECT_EQ(store::trackTable.tempoOffsetIndex, 1);
    EXPECT_EQ(store::trackTable.tempoOffsets[2], 128);
    EXPECT_FALSE(store::isWorkChanged());
}

TEST_F(TimeSettings, TempoWindowReturnKeepsAndMarksOnlyARealChange) {
    platform::scriptKeys("+-");
    platform::scriptKey(keys::Return);
    tempoSettingsCommand();
    EXPECT_FALSE(store::isWorkChanged());  // stepped up and back: nothing changed
    platform::scriptKeys("[");
    platform::scriptKey(keys::Tab);
    platform::scriptKey(keys::Up);  // offset 1
    platform::scriptKeys("]");
    platform::scriptKey(keys::Return);
    tempoSettingsCommand();
    // The [ takes 10 from 100. Up moves from offset index 1 to 0, and ] adds 10 to its 32, which
    // gives the 42 below.
    EXPECT_EQ(time::tempoAtTick(0), 90);
    EXPECT_EQ(store::trackTable.tempoOffsetIndex, 0);
    EXPECT_EQ(store::trackTable.tempoOffsets[0], 42);
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(TimeSettings, TempoWindowIgnoresStepsPastTheRange) {
    ASSERT_TRUE(time::setTempoInForce(0, 235, false));
    platform::scriptKeys("]");  // 245 is past 240
    platform::scriptKey(keys::Return);
    tempoSettingsCommand();
    // A step that would pass the limit is dropped whole, not cut short: the tempo stays at 235 and
    // does not become 240.
    EXPECT_EQ(time::tempoAtTick(0), 235);
}

TEST_F(TimeSettings, AutoSaveIntervalIsStored) {
    platform::scriptKeys("5");
    platform::scriptKey(keys::Return);
    autoSaveIntervalCommand();
    EXPECT_EQ(store::songSettings.autoSaveMinutes, 5);
    platform::scriptKeys("300");  // refused: 0-255, then cancelled
    platform::scriptKey(keys::Return);
    // The refused Return leaves the dialog open, so it takes this Escape to close it.
    platform::scriptKey(keys::Escape);
    autoSaveIntervalCommand();
    EXPECT_EQ(store::songSettings.autoSaveMinutes, 5);
    EXPECT_TRUE(test::wasReported("Invalid number"));
}

class SwitchBox : public TimeSettings {
  protected:
    void SetUp() override {
        TimeSettings::SetUp();
        config::settingsFile.writePath = dir_ / "TRAMBELO.INI";
        // Starts the box file with one zero byte, so boxByte has a first character to read even
        // before anything is sent.
        test::writeFileText(dir_ / "box", std::string(1, '\0'));
        ::setenv("TRAM_SWITCHBOX", (dir_ / "box").c_str(), 1);
    }
    // The variable is cleared so that later tests do not send to a file in this test's temporary
    // directory.
    void TearDown() override {
        ::unsetenv("TRAM_SWITCHBOX");
        TimeSettings::TearDown();
    }
    std::uint8_t boxByte() const {
        return static_cast<std::uint8_t>(test::readFileText(dir_ / "box")[0]);
    }
    test::TempDir dir_;
};

TEST_F(SwitchBox, CancelPutsTheValuesBackAndSendsThemAgain) {
    // Inputs are typed from 1 but stored from 0, so 4 is stored as 3.
    platform::scriptKeys("4");        // port 1 takes input 4
    platform::scriptKey(keys::AltS);  // Save: into the settings file
    platform::scriptKey(keys::Escape);
    switchBoxCommand();
    const std::string written = test::readFileText(dir_ / "TRAMBELO.INI");
    // The size is checked first because the next check reads byte 93, where port 1's input is
    // stored.
    ASSERT_EQ(written.size(), config::kSettingsFileSize);
    EXPECT_EQ(static_cast<std::uint8_t>(written[93]), 3);  // saved while the dialog was open
    // Escape restores only the values in memory; the file keeps the 3 that Save wrote.
    EXPECT_EQ(config::settingsFile.config.switchBox, (std::array<std::uint8_t, 4>{0, 1, 2, 3}));
    // Port 1 has the lowest bits: 0 + (1 << 2) + (2 << 4) + (3 << 6) = 228, which is 0xE4.
    EXPECT_EQ(boxByte(), 0xE4);  // 0, 1, 2, 3 in two bits each, sent on closing
}

TEST_F(SwitchBox, AcceptKeepsTheValues) {
    platform::scriptKey(keys::Tab);
    platform::scriptKeys("1");  // port 2 takes input 1
    platform::scriptKey(keys::Return);
    switchBoxCommand();
    EXPECT_EQ(config::settingsFile.config.switchBox, (std::array<std::uint8_t, 4>{0, 0, 2, 3}));
    // With port 2 at 0 the sum is (2 << 4) + (3 << 6) = 224, which is 0xE0.
    EXPECT_EQ(boxByte(), 0xE0);
}

}  // namespace
}  // namespace tram::app
