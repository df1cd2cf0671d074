// Standard MIDI Files written by hand, imported into the song: times, notes, the split and
// the conductor, the maps, names, markers and banks, and what is refused or reported.
#include "workfile/smf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_state.h"
#include "sysx/sysx_banks.h"
#include "time/meter_map.h"
#include "time/pitch_names.h"
#include "time/region_memory.h"
#include "time/smpte.h"
#include "time/tempo_map.h"
#include "workfile/smf_bytes.h"
#include "workfile/smf_song_maps.h"

namespace tram::workfile {
namespace {

using test::Bytes;
using test::kEndOfTrack;
using test::operator+;
using test::smfFile;
using test::trackLines;
using Lines = std::vector<std::string>;

// Feeds hand-built MIDI files to the importer and reads the outcome from the returned summary and
// from the global song state: event lines per track, tempo and meter maps, region names, key and
// system-exclusive banks. The song counts 120 ticks per quarter, so files of another division show
// how times are converted. The summary's notices tell what was left out or altered, and a refused
// file must leave the song untouched. Notices are compared by how they begin, so the rest of their
// wording is free.
class SmfReader : public test::StateTest {
  protected:
    SmfImport import(const Bytes& file) { return importSmf(file); }
    bool noticed(const SmfImport& i, const std::string& start) {
        return std::any_of(i.notices.begin(), i.notices.end(),
                           [&](const std::string& n) { return n.rfind(start, 0) == 0; });
    }
};

TEST_F(SmfReader, RunningStatusAndNoteOffsAtAnotherDivision) {
    // 96 per quarter: the song's ticks are 1.25 times the file's.
    const Bytes track = {0x00, 0x90, 0x3C, 0x64,   // note on 60
                         0x30, 0x3C, 0x00,         // running status, velocity 0 at 48: its end
                         0x00, 0x40, 0x64,         // note on 64 at 48
                         0x60, 0x80, 0x40, 0x00};  // note off at 144
    // File ticks 48 and 144 become 60 and 180, so the second note starts at 60 and lasts 120. Its
    // bytes 0x40, 0x64 also rely on the running status 0x90.
    SmfImport i = import(smfFile(1, 96, {track + kEndOfTrack}));
    ASSERT_TRUE(i.imported) << i.detail;
    EXPECT_EQ(trackLines(0), (Lines{"0 90 60 100 60", "60 90 64 100 120"}));
    EXPECT_FALSE(store::isMuted(store::trackTable.tracks[0]));
    EXPECT_EQ(i.tracks, 1);
    EXPECT_EQ(i.notes, 2u);
    EXPECT_TRUE(i.notices.empty());
}

TEST_F(SmfReader, TimesComeFromAbsoluteTimesSoNothingDrifts) {
    // 700 controllers one file tick apart at 7 per quarter: the last is at 700 x 120 / 7.
    Bytes track;
    // Rounding each delta to 17 ticks and adding up would end at 11,900, a hundred ticks early;
    // converting the absolute time 700 gives exactly 12,000.
    for (int n = 0; n < 700; ++n) track.insert(track.end(), {0x01, 0xB0, 0x07, 0x40});
    ASSERT_TRUE(import(smfFile(1, 7, {track + kEndOfTrack})).imported);
    const Lines lines = trackLines(0);
    ASSERT_EQ(lines.size(), 700u);
    EXPECT_EQ(lines.front(), "17 b0 7 64 0");    // 120 / 7 = 17.14
    EXPECT_EQ(lines.back(), "12000 b0 7 64 0");  // not 700 x 17
}

TEST_F(SmfReader, OverlappingNotesCloseFirstInFirstOutAndUnendedOnesLastToTheEnd) {
    const Bytes track = {0x00, 0x90, 60,   100, 0x05, 0x90, 62, 90,  // 62 never ends
                         0x05, 0x90, 60,   80,  0x0A, 0x80, 60, 0,   // at 20: the first 60
                         0x1E, 0x80, 60,   0,                        // at 50: the second
                         0x32, 0xFF, 0x2F, 0x00};                    // end at 100
    ASSERT_TRUE(import(smfFile(1, 120, {track})).imported);
    // The velocities tell the two 60s apart. Ending the latest one first would give them lengths
    // 50 and 10 in place of 20 and 40. Note 62 runs from 5 to the track end at 100, which is 95.
    EXPECT_EQ(trackLines(0), (Lines{"0 90 60 100 20", "5 90 62 90 95", "10 90 60 80 40"}));
}

TEST_F(SmfReader, LongNotesAreCutTo65535AndReported) {
    // Off at 70,000 ticks: delta 0x84 0xA2 0x70.
    const Bytes track = {0x00, 0x90, 60, 100, 0x84, 0xA2, 0x70, 0x80, 60, 0};
    // The delta holds seven bits a byte, high first: 4 * 16384 + 34 * 128 + 112 = 70,000, which is
    // 4465 more than a length may be.
    SmfImport i = import(smfFile(1, 120, {track + kEndOfTrack}));
    ASSERT_TRUE(i.imported);
    EXPECT_EQ(trackLines(0), (Lines{"0 90 60 100 65535"}));
    EXPECT_TRUE(noticed(i, "1 note lengths over 65,535")) << i.notices.size();
}

TEST_F(SmfReader, TypeZeroSplitsByChannelLowestFirst) {
    const Bytes track = {0x00, 0xFF, 0x03, 0x03, 'M',  'i',  'x',  // name: first track
                         0x00, 0x92, 60,   100,                    // channel 3
                         0x00, 0xC0, 5,                            // channel 1
                         0x0A, 0xB2, 7,    90,                     // channel 3
                         0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7,       // exclusive: channel 1's
                         0x0A, 0x82, 60,   0x00};
    // Channels 1 and 3 are used, so two song tracks result and the unused channel 2 leaves no gap.
    // The exclusive message at 10 has no channel of its own and joins the lowest one.
    SmfImport i = import(smfFile(0, 120, {track + kEndOfTrack}));
    ASSERT_TRUE(i.imported);
    EXPECT_EQ(i.tracks, 2);
    EXPECT_EQ(trackLines(0), (Lines{"0 c0 5 0 0", "10 f0 0 0 0"}));
    EXPECT_EQ(trackLines(1), (Lines{"0 92 60 100 20", "10 b2 7 90 0"}));
    EXPECT_EQ(store::nameText(store::trackTable.tracks[0].name), "Mix");
    EXPECT_TRUE(store::isEmpty(store::trackTable.tracks[2].events));
}

TEST_F(SmfReader, FirstTrackOfMetaEventsIsTheConductor) {
    // 480 per quarter: a song tick is four file ticks.
    const Bytes conductor = {
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,     // 500,000 us: 120
        0x00, 0xFF, 0x58, 0x04, 3,    2,    24,   8,  // 3/4
        0x00, 0xFF, 0x59, 0x02, 2,    1,              // two sharps, minor: B
        0x00, 0xFF, 0x06, 0x05, 'I',  'n',  't',  'r',  'o', 0x83,
        0x60, 0xFF, 0x06, 0x06, 'C',  'h',  'o',  'r',  'u', 's',  // at 480
        0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,            // at 960: 60
        0x28, 0xFF, 0x58, 0x04, 6,    3,    12,   8,               // 6/8 at 1000
    };
    const Bytes notes = {0x00, 0xFF, 0x03, 0x04, 'L',  'e',  'a', 'd', 0x00,
                         0x90, 60,   100,  0x8F, 0x00, 0x80, 60,  0};  // off at 1920
    // The first track holds nothing but meta events, so it fills the maps and takes no song track:
    // the notes land in track 0. The markers at 0 and 480 and the tempo at 960 become ticks 0, 120
    // and 240.
    SmfImport i = import(smfFile(1, 480, {conductor + kEndOfTrack, notes + kEndOfTrack}));
    ASSERT_TRUE(i.imported);
    EXPECT_EQ(i.tracks, 1);
    EXPECT_EQ(trackLines(0), (Lines{"0 90 60 100 480"}));
    EXPECT_EQ(store::nameText(store::trackTable.tracks[0].name), "Lead");
    ASSERT_EQ(time::tempoCount(), 2u);
    EXPECT_EQ(time::tempoEntry(0).tempo, 120);
    EXPECT_EQ(time::tempoEntry(1).startTick, 240u);
    EXPECT_EQ(time::tempoEntry(1).tempo, 60);
    // 6/8 at file tick 1000 lies inside the first 3/4 measure: it starts measure 2 instead.
    ASSERT_EQ(time::meterCount(), 2u);
    EXPECT_EQ(time::meterEntry(0).numerator, 3);
    EXPECT_EQ(time::meterEntry(1).measure, 2);
    // A 3/4 measure is 360 ticks. File tick 1000 is song tick 250, so the change is moved on to
    // 360.
    EXPECT_EQ(time::meterEntry(1).startTick, 360u);
    EXPECT_EQ(time::meterEntry(1).numerator, 6);
    EXPECT_EQ(time::meterEntry(1).denominatorExponent, 3);
    EXPECT_TRUE(noticed(i, "1 meter changes inside a measure"));
    EXPECT_EQ(time::keySignature.tonic, 11);
    EXPECT_EQ(time::regionName(0), "Intro");
    EXPECT_EQ(time::regionMemory.slots[0].from, 0u);
    EXPECT_EQ(time::regionMemory.slots[0].thru, 120u);
    EXPECT_EQ(time::regionName(1), "Chorus");
    EXPECT_EQ(time::regionMemory.slots[1].from, 120u);
    // That start is 0, before the marker itself, so thru comes out equal to from and not below it.
    EXPECT_EQ(time::regionMemory.slots[1].thru, 120u);  // the song end is the last event's start
}

TEST_F(SmfReader, AFileWithoutTempoPlaysAt120) {
    ASSERT_TRUE(import(smfFile(1, 120, {Bytes{0x00, 0xC0, 1} + kEndOfTrack})).imported);
    ASSERT_EQ(time::tempoCount(), 1u);
    EXPECT_EQ(time::tempoEntry(0).tempo, 120);
}

TEST_F(SmfReader, KeySignaturesNameTheTonic) {
    struct Case {
        std::int8_t sharps;
        bool minor;
        int tonic;
    };
    // Each sharp moves the tonic up seven semitones and each flat down seven, modulo 12, with nine
    // more for minor: three flats give -21, which is 3, and four sharps in minor give 28 + 9 = 37,
    // which is 1.
    for (Case c : {Case{0, false, 0}, Case{-3, false, 3}, Case{-1, true, 2}, Case{7, false, 1},
                   Case{-6, false, 6}, Case{4, true, 1}}) {
        EXPECT_EQ(tonicOfKeySignature(c.sharps, c.minor), c.tonic) << int{c.sharps};
    }
}

TEST_F(SmfReader, ExclusiveMessagesGoToBanksThatIdenticalOnesShare) {
    const Bytes track = {0x00, 0xF0, 0x03, 0x41, 0x10, 0xF7,   // bank 0
                         0x10, 0xF0, 0x02, 0x43, 0x12,         // a message in packets...
                         0x01, 0xF7, 0x02, 0x13, 0xF7,         // ...ends here: bank 1
                         0x10, 0xF0, 0x03, 0x41, 0x10, 0xF7};  // bank 0 again
    // The message in packets is entered at 17, when its last part arrives, and not at 16 where it
    // began. The lengths in the file leave out the leading 0xF0, but the banks hold it. The
    // event's first data byte is the bank number.
    SmfImport i = import(smfFile(1, 120, {track + kEndOfTrack}));
    ASSERT_TRUE(i.imported);
    EXPECT_EQ(trackLines(0), (Lines{"0 f0 0 0 0", "17 f0 1 0 0", "33 f0 0 0 0"}));
    auto bank0 = sysx::bankData(0);
    EXPECT_EQ(Bytes(bank0.begin(), bank0.end()), (Bytes{0xF0, 0x41, 0x10, 0xF7}));
    auto bank1 = sysx::bankData(1);
    EXPECT_EQ(Bytes(bank1.begin(), bank1.end()), (Bytes{0xF0, 0x43, 0x12, 0x13, 0xF7}));
    EXPECT_FALSE(sysx::isBankInUse(2));
}

TEST_F(SmfReader, BanksBeyond64AreReported) {
    Bytes track;
    // The changing byte makes all 66 messages differ; identical ones would share a bank and the
    // limit would not be reached. The two without a bank leave no event behind either.
    for (int n = 0; n < 66; ++n)
        track.insert(track.end(), {0x00, 0xF0, 0x02, static_cast<std::uint8_t>(n), 0xF7});
    SmfImport i = import(smfFile(1, 120, {track + kEndOfTrack}));
    ASSERT_TRUE(i.imported);
    EXPECT_EQ(trackLines(0).size(), 64u);
    EXPECT_TRUE(sysx::isBankInUse(63));
    EXPECT_TRUE(noticed(i, "2 system-exclusive messages beyond 64 banks were left out"));
}

TEST_F(SmfReader, SmpteDivisionsPlayAtTempo120) {
    struct Case {
        std::uint16_t division;
        // 0x87 0x68 is 7 * 128 + 104 = 1000, or 25 * 40; 0x82 0x2C is 2 * 128 + 44 = 300, or 30 *
        // 10.
        Bytes secondLater;  // the delta of one second
        std::uint32_t fps;
    };
    // 25 frames of 40 ticks; drop-frame 29 frames of 10 ticks counts as 30.
    for (const Case& c : {Case{0xE728, {0x87, 0x68}, 25}, Case{0xE30A, {0x82, 0x2C}, 30}}) {
        const Bytes track = Bytes{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xC0, 1} +
                            c.secondLater + Bytes{0xC0, 2} + kEndOfTrack;
        ASSERT_TRUE(import(smfFile(1, c.division, {track})).imported);
        // One second at tempo 120 is two quarters, hence 240 ticks. With such a division file
        // times are real time, so the track's own tempo event of 1,000,000 us, tempo 60, must not
        // enter the map.
        EXPECT_EQ(trackLines(0), (Lines{"0 c0 1 0 0", "240 c0 2 0 0"})) << c.division;
        EXPECT_EQ(time::tempoCount(), 1u);
        EXPECT_EQ(time::tempoEntry(0).tempo, 120);
        EXPECT_EQ(time::smpte.fps, c.fps);
    }
}

TEST_F(SmfReader, RefusedFilesLeaveTheSongAsItWas) {
    struct Case {
        Bytes file;
        std::string detail;
    };
    Bytes shortHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    Bytes badRate = smfFile(1, 0xE50A, {kEndOfTrack});  // -27 frames
    const Case cases[] = {
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0}, "Not a Standard MIDI File"},
        {smfFile(2, 120, {kEndOfTrack}), "Type 2 MIDI files are not supported"},
        {shortHeader, "The file's header is cut short"},
        {smfFile(1, 0, {kEndOfTrack}), "The file's time division is not understood"},
        {badRate, "The file's time division is not understood"},
        {smfFile(1, 120, {}), "The file holds no tracks"},
        {{}, "Not a Standard MIDI File"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(store::setTrackName(5, "Kept"));
        SmfImport i = import(c.file);
        EXPECT_FALSE(i.imported);
        EXPECT_EQ(i.main, kCannotImport);
        EXPECT_EQ(i.detail, c.detail);
        EXPECT_EQ(store::nameText(store::trackTable.tracks[5].name), "Kept");
    }
}

TEST_F(SmfReader, DamagedFilesAreTakenAsFarAsTheyAreWhole) {
    const Bytes whole = {0x00, 0x90, 60, 100, 0x0A, 0x80, 60, 0};
    // The second note breaks off inside its message; the chunk claims more than the file has.
    Bytes file = smfFile(1, 120, {whole + Bytes{0x00, 0x90, 62}});
    Bytes cut = file;
    // The header chunk takes 14 bytes and the track's length field is at 18 to 21. Its 11 becomes
    // 51, past the end of the file, with no carry into the next byte.
    cut[21] += 40;  // the track chunk's length, low byte
    for (const Bytes& damaged : {file, cut}) {
        SmfImport i = import(damaged);
        ASSERT_TRUE(i.imported);
        EXPECT_EQ(trackLines(0), (Lines{"0 90 60 100 10"}));
        EXPECT_TRUE(noticed(i, "The file is damaged or cut short"));
    }
}

TEST_F(SmfReader, UnknownChunksAreSkipped) {
    Bytes file = smfFile(1, 120, {Bytes{0x00, 0xC0, 1} + kEndOfTrack});
    Bytes alien = test::chunk("XFIH", {1, 2, 3, 4, 5});
    file.insert(file.begin() + 14, alien.begin(), alien.end());
    // The header still announces one track. This second one must be read all the same and without
    // a notice, so the header's count is no limit.
    Bytes second = test::chunk("MTrk", Bytes{0x00, 0xC1, 2} + kEndOfTrack);
    file.insert(file.end(), second.begin(), second.end());
    SmfImport i = import(file);
    ASSERT_TRUE(i.imported);
    EXPECT_EQ(trackLines(0), (Lines{"0 c0 1 0 0"}));
    EXPECT_EQ(trackLines(1), (Lines{"0 c1 2 0 0"}));
    EXPECT_TRUE(i.notices.empty());
}

TEST_F(SmfReader, WhatTheSongCannotHoldIsReportedOnceAKind) {
    Bytes many;
    // 65,537 events are two more than a track may hold. The later one at 268,435,455 is counted
    // apart, under the tick limit, and does not raise that two to three.
    for (int n = 0; n < 65537; ++n) many.insert(many.end(), {0x00, 0xB0, 1, 2});
    // 0x0FFFFFFF ticks later: past the song's last tick.
    many = many + Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0xB0, 1, 3};
    SmfImport i = import(smfFile(1, 120, {many + kEndOfTrack}));
    ASSERT_TRUE(i.imported);
    EXPECT_EQ(trackLines(0).size(), 65535u);
    EXPECT_TRUE(noticed(i, "2 events beyond 65,535 in a track were left out"));
    EXPECT_TRUE(noticed(i, "1 events after tick 16,777,215 were left out"));
}

TEST_F(SmfReader, TracksBeyond256AreReported) {
    Bytes file = smfFile(1, 120, {Bytes{0x00, 0xC0, 1} + kEndOfTrack});
    // With the first track this makes 258. The mask keeps the program number a data byte: 255
    // becomes 127, the value looked for in the last song track, while 0x80 and up would read as a
    // status byte.
    for (int n = 1; n < 258; ++n) {
        Bytes t = test::chunk("MTrk",
                              Bytes{0x00, 0xC0, static_cast<std::uint8_t>(n & 0x7F)} + kEndOfTrack);
        file.insert(file.end(), t.begin(), t.end());
    }
    SmfImport i = import(file);
    ASSERT_TRUE(i.imported);
    EXPECT_EQ(i.tracks, 256);
    EXPECT_EQ(trackLines(255), (Lines{"0 c0 127 0 0"}));
    EXPECT_TRUE(noticed(i, "2 tracks beyond 256 were left out"));
}

}  // namespace
}  // namespace tram::workfile
