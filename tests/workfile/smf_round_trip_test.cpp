// Export, then import: each track comes back as the events the song plays (its loops
// unrolled, its offsets and transpositions applied), with the same tempo and meter maps, as
// the work-file dump shows them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "midi/play_fixture.h"
#include "support/test_state.h"
#include "time/meter_map.h"
#include "time/tempo_map.h"
#include "workfile/byte_stream.h"
#include "workfile/smf_reader.h"
#include "workfile/smf_writer.h"
#include "workfile/work_file_dump.h"
#include "workfile/work_file_writer.h"

namespace tram::workfile {
namespace {

using midi::test::setTrack;
using Lines = std::vector<std::string>;

struct Dump {
    Lines events;  // "track time status data1 data2 duration"
    std::string tempo;
    std::string meter;
};

// The song as tramtool dump shows it.
Dump dumpSong() {
    const std::vector<std::uint8_t> bytes = songBytes();
    SpanSource source(bytes);
    std::istringstream text(dumpWorkFile(source).text);
    Dump dump;
    bool pastEnd = false;
    for (std::string line; std::getline(text, line);) {
        if (pastEnd) dump.events.push_back(line);
        if (line == "end") pastEnd = true;
        if (line.rfind("chunk 4 ", 0) == 0) dump.tempo = line;
        if (line.rfind("chunk 5 ", 0) == 0) dump.meter = line;
    }
    return dump;
}

class SmfRoundTrip : public test::StateTest {};

TEST_F(SmfRoundTrip, TracksComeBackAsTheSongPlaysThem) {
    ASSERT_EQ(time::insertTempoChange(960, 140, false), time::MapEditResult::Done);
    ASSERT_EQ(time::setMeterAtMeasure(3, 3, 2), time::MapEditResult::Done);  // 3/4 from 960
    // A one-measure loop, played while a pass starts before the song end (1,900).
    setTrack(0, {{0, 0x90, 60, 100, 100}, {240, 0x90, 64, 90, 100}}, store::kTrackLoop);
    setTrack(1, {{0, 0xC1, 33, 0}, {0, 0x91, 40, 80, 1900}, {1900, 0x91, 43, 70, 50}});
    setTrack(2, {{10, 0x92, 50, 60, 20}}, store::kTrackLoop);
    store::trackTable.tracks[2].offset = 30;
    store::trackTable.tracks[2].keyPlus = -2;
    const Dump before = dumpSong();

    const SmfExport exported = exportSmf();
    const SmfImport imported = importSmf(exported.bytes);
    ASSERT_TRUE(imported.imported) << imported.detail;
    EXPECT_TRUE(imported.notices.empty());
    const Dump after = dumpSong();
    EXPECT_EQ(after.tempo, before.tempo);
    EXPECT_EQ(after.meter, before.meter);
    EXPECT_EQ(after.events, (Lines{
                                "0 0 90 60 100 100",
                                "0 240 90 64 90 100",
                                "0 480 90 60 100 100",
                                "0 720 90 64 90 100",
                                "0 960 90 60 100 100",
                                "0 1200 90 64 90 100",
                                "0 1440 90 60 100 100",
                                "0 1680 90 64 90 100",
                                "1 0 c1 33 0 0",
                                "1 0 91 40 80 1900",
                                "1 1900 91 43 70 50",
                                "2 40 92 48 60 20",
                                "2 520 92 48 60 20",
                                "2 1000 92 48 60 20",
                                "2 1480 92 48 60 20",
                            }));
}

}  // namespace
}  // namespace tram::workfile
