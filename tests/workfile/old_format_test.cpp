// Translating Release 1.0 and 1.1 files, built here byte by byte at the
// offsets of the old layout.
#include "workfile/old_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/song_settings.h"
#include "store/track_table.h"
#include "support/temp_dir.h"
#include "support/test_state.h"
#include "sysx/comments.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/pitch_names.h"
#include "time/tempo_map.h"
#include "workfile/byte_stream.h"
#include "workfile/load_song.h"
#include "workfile/load_status.h"

namespace tram::workfile {
namespace {

// Checks the translation of old files into the global song state. Each translation case lays out a
// header and event records in memory, passes them through the general loader, which tries the
// newer format first, and then looks at the markers, maps, tracks and settings that result. The
// texts the loader reports on the way collect in this vector through a sink that is set before
// each case and taken away after it. The vector is shared by the cases, so it has to be emptied
// between them.
std::vector<std::string> statusTexts;
void keepStatus(std::string_view text) {
    statusTexts.emplace_back(text);
}

class OldFormat : public test::StateTest {
  protected:
    void SetUp() override {
        test::StateTest::SetUp();
        statusTexts.clear();
        setLoadStatusSink(keepStatus);
    }
    void TearDown() override {
        setLoadStatusSink(nullptr);
        test::StateTest::TearDown();
    }
};

// An old file: the 6744-byte header, every track inactive with a dashed name,
// then the events appended by event().
struct OldFile {
    // 86 bytes of settings, 256 track records of 26 bytes and a two-byte event count: 86 + 6656 +
    // 2 = 6744.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(6744, 0);
    std::uint16_t events = 0;

    explicit OldFile(std::uint8_t release) {
        bytes[0] = release;
        bytes[18] = 100;  // tempo
        bytes[19] = 4;
        bytes[20] = 4;
        for (int t = 0; t < 256; ++t) {
            track(t)[0] = 0xFF;  // no forced channel
            std::fill_n(track(t) + 10, 15, '-');
        }
    }
    void put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void put16(std::size_t at, std::uint16_t v) {
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    // Track 4 starts at 86 + 104 = 190. The pointer goes into the vector, so an event() that makes
    // the vector reallocate leaves it dangling: write the track fields first or ask again.
    std::uint8_t* track(int t) { return &bytes[86 + 26 * t]; }
    // Zeroes the whole 16-byte field before copying, which removes the dashes and leaves a closing
    // zero for texts of up to 15 characters. More than 16 would run into the next record.
    void name(int t, std::string_view text) {
        std::fill_n(track(t) + 10, 16, 0);
        std::copy(text.begin(), text.end(), track(t) + 10);
    }
    void event(std::uint32_t time, std::uint8_t track, std::uint8_t status, std::uint8_t d1,
               std::uint8_t d2, std::uint16_t duration) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(time >> (8 * i)));
        bytes.insert(bytes.end(), {track, status, d1, d2, static_cast<std::uint8_t>(duration),
                                   static_cast<std::uint8_t>(duration >> 8)});
        put16(6742, ++events);
    }
};

LoadOutcome translate(const OldFile& f, std::string_view name = "") {
    SpanSource source(f.bytes);
    return loadSong(source, name);
}

TEST_F(OldFormat, Release11HeaderTakesMarkersMapsAndSettings) {
    OldFile f(17);
    f.put32(2, 1000);
    f.put32(6, 500);
    f.put32(10, 2000);
    f.bytes[18] = 120;
    f.bytes[19] = 3;
    f.bytes[20] = 8;
    f.bytes[25] = 3;
    // The stop time is limited, not masked: keeping the low 24 bits would give 0x345678, but
    // 0x00FFFFFF is expected.
    f.put32(26, 0x12345678);
    f.put32(30, 480);
    f.put16(34, 0x00FF);
    f.put16(36, 77);
    f.bytes[38] = 1;
    f.bytes[39] = 1;
    LoadOutcome outcome = translate(f);
    ASSERT_EQ(outcome.code, LoadCode::Loaded);
    EXPECT_EQ(outcome.format, SongFormat::Release11);
    EXPECT_TRUE(outcome.settingsRead);
    EXPECT_EQ(time::nowTick(), 1000u);
    EXPECT_EQ(time::markers.from, 500u);
    EXPECT_EQ(time::markers.thru, 2000u);
    EXPECT_EQ(time::tempoEntry(0).tempo, 120);
    EXPECT_EQ(time::meterEntry(0).numerator, 3);
    EXPECT_EQ(time::meterEntry(0).denominatorExponent, 3);
    EXPECT_EQ(time::keySignature.tonic, 3);
    EXPECT_EQ(store::trackTable.shuttleStopTime, 0x00FFFFFFu);
    EXPECT_EQ(store::trackTable.shuttleRewindTime, 480u);
    EXPECT_EQ(store::trackTable.shuttleFlags, store::kShuttleRewind);
    EXPECT_EQ(store::songSettings.recordChannels, 0x00FF);
    EXPECT_EQ(store::songSettings.locateDelay, 77);
    EXPECT_EQ(store::songSettings.zeroControllers, 1);
    EXPECT_EQ(store::songSettings.sendSongPosition, 0);
}

TEST_F(OldFormat, Release10KeepsTheDefaultsOfTheLaterSettings) {
    // Offsets 34 to 38 are filled as for Release 1.1, but under release byte 16 the values 0x00FF
    // and 77 must be ignored and the defaults 0xFFFF and 0 stay.
    OldFile f(16);
    f.put16(34, 0x00FF);
    f.put16(36, 77);
    f.bytes[38] = 1;
    LoadOutcome outcome = translate(f);
    ASSERT_EQ(outcome.code, LoadCode::Loaded);
    EXPECT_EQ(outcome.format, SongFormat::Release10);
    EXPECT_EQ(store::songSettings.recordChannels, 0xFFFF);
    EXPECT_EQ(store::songSettings.locateDelay, 0);
    EXPECT_EQ(store::trackTable.shuttleFlags, 0);
    EXPECT_EQ(store::trackTable.shuttleStopTime, 0x00FFFFFFu);
}

TEST_F(OldFormat, FromAfterThruIsLoweredToIt) {
    OldFile f(17);
    f.put32(6, 900);
    f.put32(10, 300);
    ASSERT_EQ(translate(f).code, LoadCode::Loaded);
    EXPECT_EQ(time::markers.from, 300u);
    EXPECT_EQ(time::markers.thru, 300u);
}

TEST_F(OldFormat, TrackRecordsAndNames) {
    OldFile f(17);
    std::uint8_t* t = f.track(4);
    t[0] = 2;
    t[1] = static_cast<std::uint8_t>(-3);
    t[2] = 5;
    t[3] = 1;  // active
    t[4] = 1;  // selected
    f.name(4, "Lead");
    f.track(5)[3] = 0;
    // Blanks count as no name, just as the dashes the constructor puts in.
    f.name(5, std::string(15, ' '));
    // All 16 bytes are letters, so the reader cannot rely on a closing zero; it has to keep 15 of
    // them and not run on into track 7's record.
    std::fill_n(f.track(6) + 10, 16, 'x');  // no zero inside the field
    ASSERT_EQ(translate(f).code, LoadCode::Loaded);
    const store::Track& lead = store::trackTable.tracks[4];
    EXPECT_EQ(lead.channel, 2);
    EXPECT_EQ(lead.keyPlus, -3);
    EXPECT_EQ(lead.velPlus, 5);
    EXPECT_FALSE(store::isMuted(lead));
    EXPECT_TRUE(store::isSelected(lead));
    EXPECT_EQ(store::nameText(lead.name), "Lead");
    EXPECT_TRUE(store::isMuted(store::trackTable.tracks[5]));
    EXPECT_EQ(store::trackTable.tracks[5].name, store::kNoHandle);
    EXPECT_EQ(store::trackTable.tracks[0].name, store::kNoHandle);  // dashes
    EXPECT_EQ(store::nameText(store::trackTable.tracks[6].name), std::string(15, 'x'));
    EXPECT_EQ(store::trackTable.selectedCount, 1);
}

TEST_F(OldFormat, EventsTempoChangesAndDroppedKinds) {
    OldFile f(17);
    f.track(1)[3] = 1;  // track 1 active, track 2 not
    f.event(480, 3, 0x92, 60, 100, 120);
    f.event(240, 3, 0xB2, 7, 90, 0);        // earlier: sorted after reading
    f.event(960, 1, 0x10, 90, 0, 0);        // tempo on an active track
    f.event(1440, 2, 0x10, 140, 0, 0);      // tempo on an inactive track: dropped
    f.event(1920, 1, 0x10, 251, 0, 0);      // tempo out of range: dropped
    f.event(100, 3, 0x21, 1, 2, 3);         // kind 2n: dropped
    f.event(0x01000010, 4, 0x90, 1, 1, 1);  // time keeps its low 24 bits
    ASSERT_EQ(translate(f).code, LoadCode::Loaded);
    const store::EventList& three = store::trackTable.tracks[3].events;
    ASSERT_EQ(three.count, 2);
    EXPECT_EQ(store::eventAddress(three)[0].time, 240u);
    EXPECT_EQ(store::eventAddress(three)[1].status, 0x92u);
    EXPECT_EQ(store::eventAddress(three)[1].duration, 120);
    EXPECT_EQ(store::eventAddress(store::trackTable.tracks[4].events)[0].time, 0x10u);
    ASSERT_EQ(time::tempoCount(), 2u);
    EXPECT_EQ(time::tempoEntry(1).startTick, 960u);
    EXPECT_EQ(time::tempoEntry(1).tempo, 90);
    // The end is the start of the last event kept in a track: the note at 480, without its length
    // of 120. The tempo change at 960 went to the tempo map and does not count.
    EXPECT_EQ(store::trackTable.songEnd, 480u);
}

TEST_F(OldFormat, UnlistedDenominatorGivesAValidMeter) {
    // 64 is a power of two beyond the listed values, 3 is no power of two and 0 is no note value.
    // Which meter replaces them is left open here; just its range is pinned.
    for (std::uint8_t denominator : {64, 3, 0}) {
        OldFile f(17);
        f.bytes[20] = denominator;
        ASSERT_EQ(translate(f).code, LoadCode::Loaded);
        EXPECT_LE(time::meterEntry(0).denominatorExponent, time::kMaxDenominatorExponent);
        EXPECT_GE(time::meterEntry(0).numerator, 1);
    }
}

TEST_F(OldFormat, ShortEventsAreEndOfFileWithTheSongCleared) {
    OldFile f(17);
    f.name(2, "named");
    f.event(10, 0, 0x90, 1, 1, 1);
    f.event(20, 0, 0x90, 1, 1, 1);
    // The second record keeps 7 of its 10 bytes while the header still promises two events. The
    // first event and the name were whole, yet nothing of them may remain, handles included.
    f.bytes.resize(f.bytes.size() - 3);
    LoadOutcome outcome = translate(f);
    EXPECT_EQ(outcome.code, LoadCode::EndOfFile);
    EXPECT_EQ(loadFailureMessage(outcome).detail, "Unexpected end-of-file");
    EXPECT_EQ(store::trackTable.tracks[2].name, store::kNoHandle);
    EXPECT_EQ(store::trackTable.tracks[0].events.count, 0);
    EXPECT_EQ(store::handlesInUse(), 0);
}

TEST_F(OldFormat, ShortHeaderOrOtherMarkerIsNotAWorkFile) {
    ASSERT_TRUE(store::setTrackName(7, "kept"));
    OldFile other(18);
    OldFile cut(17);
    // 6000 is less than the 6744-byte header. Both files are turned down with the song untouched,
    // unlike a file cut in its events, so the name survives the two rounds.
    cut.bytes.resize(6000);
    for (const OldFile* f : {&other, &cut}) {
        LoadOutcome outcome = translate(*f);
        EXPECT_EQ(outcome.code, LoadCode::NotThisFormat);
        EXPECT_EQ(store::nameText(store::trackTable.tracks[7].name), "kept");
    }
}

TEST_F(OldFormat, StatusTextsTellTheProgress) {
    OldFile f(17);
    // With 250 events, reports come when 200 and 100 are left, and none at 250 or 0. The whole
    // list is compared, so an extra text or another order fails too.
    for (int i = 0; i < 250; ++i) f.event(i, 0, 0x90, 60, 64, 10);
    ASSERT_EQ(translate(f).code, LoadCode::Loaded);
    const std::vector<std::string> expected = {
        "Not a Trambelo 2.0 file. . .",
        "File is a Release 1.0/1.1 file. . .translating. . .",
        "Translating old format file. . .200 events left. . .",
        "Translating old format file. . .100 events left. . .",
        "Release 1.1 file loaded OK.",
    };
    EXPECT_EQ(statusTexts, expected);
}

TEST_F(OldFormat, CommentsComeFromTheNoteFileBesideIt) {
    test::TempDir dir;
    OldFile f(17);
    std::string name = (dir / "song.wrk").string();
    test::writeFileText(dir / "SONG.not", "first\r\nsecond\r\n\x1Athis is after the end");
    LoadOutcome outcome = translate(f, name);
    ASSERT_EQ(outcome.code, LoadCode::Loaded);
    auto text = sysx::commentsBytes();
    // 6 + 7 characters of text, an added newline and a closing zero make 15; the length is given
    // because the zero would otherwise end the string. Carriage returns are gone, and 0x1A ends
    // the text.
    EXPECT_EQ(std::string(text.begin(), text.end()), std::string("first\nsecond\n\n\0", 15));
    EXPECT_NE(std::find(statusTexts.begin(), statusTexts.end(),
                        "Loading comments from SONG.NOT file. . . ."),
              statusTexts.end());
    EXPECT_TRUE(outcome.notices.empty());
}

TEST_F(OldFormat, MissingNoteFileIsNoError) {
    test::TempDir dir;
    OldFile f(17);
    LoadOutcome outcome = translate(f, (dir / "song.wrk").string());
    EXPECT_EQ(outcome.code, LoadCode::Loaded);
    EXPECT_EQ(sysx::commentsLength(), 2);
}

TEST_F(OldFormat, DenominatorNoteValues) {
    const std::pair<int, int> cases[] = {{1, 0}, {2, 1}, {4, 2}, {8, 3}, {16, 4}, {32, 5}};
    // The exponent is the power of two, so 8 gives 3. 64 would be 6, but the accepted values stop
    // at 32.
    for (auto [value, exponent] : cases)
        EXPECT_EQ(denominatorExponent(static_cast<std::uint8_t>(value)), exponent) << value;
    EXPECT_FALSE(denominatorExponent(64));
    EXPECT_FALSE(denominatorExponent(12));
}

}  // namespace
}  // namespace tram::workfile
