// File > Import MIDI and Export MIDI with scripted keys: the "SAVING CHANGES" check, a song
// without a name after an import, refusals that leave the song as it was, the name asked
// for an export and the question before replacing a file.
#include "app/midi_file_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/song_files.h"
#include "midi/play_fixture.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "store/track_table.h"
#include "store/work_changed.h"
#include "support/headless_screen.h"
#include "support/temp_dir.h"
#include "workfile/smf_reader.h"
#include "workfile/smf_writer.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;
namespace keys = platform::key_codes;

class MidiFileCommands : public test::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        saved_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    void TearDown() override {
        fs::current_path(saved_);
        ScreenTest::TearDown();
    }
    std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
    // tune.mid holds one track of two notes; the song is then a changed one named mine.WRK.
    void writeTuneAndChangeTheSong() {
        midi::test::setTrack(0, {{0, 0x90, 60, 100, 120}, {240, 0x90, 64, 90, 120}});
        const auto bytes = workfile::exportSmf().bytes;
        test::writeFileText(at("tune.mid"), std::string(bytes.begin(), bytes.end()));
        store::clearTrackTable();
        midi::test::setTrack(3, {{0, 0xC0, 1, 0}});
        songFiles.currentFileName = at("mine.WRK");
        store::markWorkChanged();
    }
    test::TempDir dir_;
    fs::path saved_;
};

TEST_F(MidiFileCommands, ImportAsksAboutChangesThenLeavesASongWithoutAName) {
    writeTuneAndChangeTheSong();
    platform::scriptKeys("n");  // SAVING CHANGES: do not save
    platform::scriptKeys("t");  // the selector jumps to tune.mid
    platform::scriptKey(keys::Return);
    importMidiCommand();
    EXPECT_EQ(store::trackTable.tracks[0].events.count, 2u);
    EXPECT_EQ(store::trackTable.tracks[3].events.count, 0u);
    EXPECT_EQ(currentFileName(), "");
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(MidiFileCommands, ImportCancelledAtSavingChangesKeepsTheSong) {
    writeTuneAndChangeTheSong();
    platform::scriptKey(keys::Escape);
    importMidiCommand();
    EXPECT_EQ(store::trackTable.tracks[3].events.count, 1u);
    EXPECT_EQ(currentFileName(), at("mine.WRK"));
}

TEST_F(MidiFileCommands, RefusedFilesLeaveTheSongAndItsName) {
    writeTuneAndChangeTheSong();
    test::writeFileText(at("two.mid"), std::string("MThd\0\0\0\6\0\2\0\1\0\x78", 14));
    EXPECT_FALSE(importMidiFile(at("two.mid")));
    EXPECT_TRUE(test::wasReported("Cannot import MIDI file"));
    EXPECT_FALSE(importMidiFile(at("absent.mid")));
    EXPECT_TRUE(test::wasReported("Cannot open file"));
    // Larger than any song: refused before it is read (the file is sparse).
    test::writeFileText(at("huge.mid"), "MThd");
    fs::resize_file(at("huge.mid"), workfile::kMaxSmfFileBytes + 1);
    test::resetCapturedMessages();
    EXPECT_FALSE(importMidiFile(at("huge.mid")));
    ASSERT_FALSE(test::capturedMessages().empty());
    EXPECT_EQ(test::capturedMessages().back().detail, "The file is too large for a song");
    EXPECT_EQ(store::trackTable.tracks[3].events.count, 1u);
    EXPECT_EQ(currentFileName(), at("mine.WRK"));
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(MidiFileCommands, ExportAsksForANameAndBeforeReplacing) {
    midi::test::setTrack(0, {{0, 0x90, 60, 100, 120}});
    midi::test::setTrack(1, {{0, 0x91, 62, 100, 120}}, store::kTrackMuted);
    platform::scriptKeys("song");
    platform::scriptKey(keys::Return);
    exportMidiCommand();
    const auto expected = workfile::exportSmf().bytes;
    EXPECT_EQ(test::readFileText(at("song.MID")), std::string(expected.begin(), expected.end()));
    EXPECT_TRUE(test::wasReported("MIDI file export"));  // the muted track was left out
    EXPECT_EQ(currentFileName(), "");  // a MIDI file is no work file: the song keeps no name

    test::writeFileText(at("song.MID"), "old bytes");
    platform::scriptKeys("song");
    platform::scriptKey(keys::Return);
    platform::scriptKeys("n");
    exportMidiCommand();
    EXPECT_EQ(test::readFileText(at("song.MID")), "old bytes");
}

}  // namespace
}  // namespace tram::app
