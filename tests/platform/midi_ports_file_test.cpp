// The ports file kept by Settings, MIDI Ports: what its reader keeps from good and damaged
// text, where it lives, and that the writer makes its directory and reports what it cannot do.
#include "platform/midi_ports_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "support/test_state.h"

namespace tram::platform {
namespace {

using namespace std::string_literals;

TEST(MidiPortsText, KeepsOnlyPortsOfBackendsThatListPorts) {
    struct Case {
        std::string text;
        SavedMidiPorts expected;
    };
    const Case cases[] = {
        {"out=jack:fs:midi_00\nin=alsa:Keys:0\n", {"jack:fs:midi_00", "alsa:Keys:0"}},
        {"# comment\r\nout=alsa:FLUID Synth (42):0\r\n", {"alsa:FLUID Synth (42):0", ""}},
        {"in=jack:system:midi_capture_1", {"", "jack:system:midi_capture_1"}},  // no line end
        // Damaged or foreign lines are skipped, the good ones kept.
        {"out=jack:a:b\n\x01\x02\xff garbage\nin\nin=\n", {"jack:a:b", ""}},
        {"out=jack\nin=alsa\n", {}},                 // no port named
        {"out=log:/tmp/x\nin=raw:/dev/midi\n", {}},  // not a port choice
        {"out=none\nin=auto\n", {}},
        {"out=jack:a\x1b[2J\n", {}},                         // control characters
        {"out=" + std::string(2000, 'x') + "\n", {}},        // overlong
        {"OUT=jack:a:b\nspeed=9\n", {}},                     // unknown keys
        {std::string("out=jack:a:b\0in=jack:c:d", 24), {}},  // a NUL inside the line
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseMidiPorts(c.text), c.expected) << c.text;
}

TEST(MidiPortsText, WhatIsWrittenReadsBack) {
    const SavedMidiPorts both{"jack:fluidsynth:midi_00", "alsa:Keystation 49:0"};
    EXPECT_EQ(formatMidiPorts(both),
              "# MIDI ports chosen in Trambelo's Settings, MIDI Ports\n"
              "out=jack:fluidsynth:midi_00\nin=alsa:Keystation 49:0\n");
    EXPECT_EQ(parseMidiPorts(formatMidiPorts(both)), both);
    EXPECT_EQ(parseMidiPorts(formatMidiPorts({"", "jack:x:y"})), (SavedMidiPorts{"", "jack:x:y"}));
}

class MidiPortsFile : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        for (const char* v : {"XDG_CONFIG_HOME", "HOME"})
            if (const char* value = std::getenv(v)) saved_.emplace_back(v, value);
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
        StateTest::TearDown();
    }
    test::TempDir dir;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(MidiPortsFile, LivesUnderTheConfigurationHome) {
    EXPECT_EQ(midiPortsFilePath(), dir.path() / "trambelo" / "midi-ports");
    // A relative XDG_CONFIG_HOME is ignored; HOME's .config is used instead.
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(midiPortsFilePath(),
              std::filesystem::path("/home/someone/.config/trambelo/midi-ports"));
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_TRUE(midiPortsFilePath().empty());
    EXPECT_EQ(readMidiPortsFile(), SavedMidiPorts{});
    EXPECT_FALSE(writeMidiPortsFile({"jack:a:b", ""}));
}

TEST_F(MidiPortsFile, WriteMakesTheDirectoryAndReadTakesItBack) {
    EXPECT_EQ(readMidiPortsFile(), SavedMidiPorts{});  // none yet
    ASSERT_TRUE(writeMidiPortsFile({"jack:fs:midi_00", ""}));
    EXPECT_EQ(readMidiPortsFile(), (SavedMidiPorts{"jack:fs:midi_00", ""}));
    ASSERT_TRUE(writeMidiPortsFile({"jack:fs:midi_00", "jack:system:midi_capture_1"}));
    EXPECT_EQ(readMidiPortsFile(),
              (SavedMidiPorts{"jack:fs:midi_00", "jack:system:midi_capture_1"}));
    // Only the file itself is left, no temporary file beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "trambelo"))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(MidiPortsFile, DamagedFileGivesWhatItStillHolds) {
    std::filesystem::create_directories(dir / "trambelo");
    {
        std::ofstream out(dir / "trambelo" / "midi-ports", std::ios::binary);
        out << "\xef\xbb\xbfout=jack:gone\n";  // a byte-order mark spoils the first key
        for (int i = 0; i < 5000; ++i) out << static_cast<char>(i * 37);
        out << "\nin=alsa:Keys:0\n";
    }
    EXPECT_EQ(readMidiPortsFile(), (SavedMidiPorts{"", "alsa:Keys:0"}));
}

TEST_F(MidiPortsFile, AWriteThatCannotBeDoneIsReportedWithTheReason) {
    std::ofstream(dir / "trambelo") << "a file where the directory should be";
    auto written = writeMidiPortsFile({"jack:a:b", ""});
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().detail.find((dir / "trambelo").string()), std::string::npos)
        << written.error().detail;
}

}  // namespace
}  // namespace tram::platform
