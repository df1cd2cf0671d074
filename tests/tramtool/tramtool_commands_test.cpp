// tramtool's convert and render, run as the program is run: exit codes, the summary on
// stderr, and a rendered song whose length and loudness follow the song and its tempo map.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "midi/play_fixture.h"
#include "support/temp_dir.h"
#include "support/test_state.h"
#include "support/wav_file.h"
#include "time/tempo_map.h"
#include "workfile/byte_stream.h"
#include "workfile/work_file_dump.h"
#include "workfile/work_file_writer.h"

namespace tram {
namespace {

const std::string kTool = std::string(TRAM_BINARY_DIR) + "/tramtool";

// Here status is the decoded exit code, so tests can tell 1 from 2. It is -1 if the tool did not
// exit normally, which matches no expected code.
struct ToolRun {
    int status = -1;
    std::string stderrText;
};

// Runs the tool through the shell and returns once it has ended. The arguments are passed on
// unquoted, so paths in them must not hold blanks or shell characters. Each run overwrites
// stderr.txt, so the text belongs to this run alone.
ToolRun tramtool(const std::string& arguments, const test::TempDir& dir) {
    const std::string errors = (dir / "stderr.txt").string();
    const int raw = std::system((kTool + " " + arguments + " >/dev/null 2>" + errors).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::readFileText(errors)};
}

// Lets two work files be compared by their decoded content, and a mismatch is printed as text
// instead of raw bytes.
std::string dumpText(const std::string& path) {
    const std::string text = test::readFileText(path);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    workfile::SpanSource source(bytes);
    return workfile::dumpWorkFile(source).text;
}

class TramtoolCommands : public test::StateTest {
  protected:
    // Saves the song as the test's own process holds it, so tracks and tempo must be set before
    // the call. The tool is a separate process and sees nothing but the file.
    void writeSong(const std::string& name) {
        const std::vector<std::uint8_t> bytes = workfile::songBytes();
        test::writeFileText(dir / name, std::string(bytes.begin(), bytes.end()));
    }
    test::TempDir dir;
};

TEST_F(TramtoolCommands, ConvertGoesBothWaysByTheExtensions) {
    // Three events but two notes: the middle one is a controller change, which the summary must
    // not count as a note.
    midi::test::setTrack(0, {{0, 0x90, 60, 100, 120}, {240, 0xB0, 7, 90}, {480, 0x90, 62, 80, 60}});
    writeSong("song.wrk");
    const std::string d = dir.path().string() + "/";
    ToolRun out = tramtool("convert " + d + "song.wrk " + d + "song.MID", dir);
    EXPECT_EQ(out.status, 0) << out.stderrText;
    EXPECT_EQ(out.stderrText, "wrote " + d + "song.MID: 1 tracks, 2 notes\n");
    out = tramtool("convert " + d + "song.MID " + d + "back.Wrk", dir);
    EXPECT_EQ(out.status, 0) << out.stderrText;
    // When a MIDI file is read, the counts stand on the source's line and "wrote" has none; in the
    // other direction they follow the written file.
    EXPECT_EQ(out.stderrText, d + "song.MID: 1 tracks, 2 notes\nwrote " + d + "back.Wrk\n");
    EXPECT_EQ(dumpText(d + "back.Wrk"), dumpText(d + "song.wrk"));
    // From MIDI to MIDI the file must come out byte for byte the same.
    EXPECT_EQ(tramtool("convert " + d + "song.MID " + d + "copy.midi", dir).status, 0);
    EXPECT_EQ(test::readFileText(d + "copy.midi"), test::readFileText(d + "song.MID"));

    // Status 1 is for a command line that cannot be carried out, here an unknown extension or no
    // output name. Status 2, further down, is for an input file that cannot be opened or imported.
    EXPECT_EQ(tramtool("convert " + d + "song.wrk " + d + "song.txt", dir).status, 1);
    EXPECT_EQ(tramtool("convert " + d + "song.wrk", dir).status, 1);
    out = tramtool("convert " + d + "none.mid " + d + "x.wrk", dir);
    EXPECT_EQ(out.status, 2);
    EXPECT_EQ(out.stderrText, "Cannot open file: " + d + "none.mid\n");
    // The extension leads to the MIDI importer, which must then refuse the file by its content: a
    // Standard MIDI File begins with "MThd".
    test::writeFileText(dir / "bad.mid", "RIFF....");
    out = tramtool("convert " + d + "bad.mid " + d + "x.wrk", dir);
    EXPECT_EQ(out.status, 2);
    EXPECT_EQ(out.stderrText, "Cannot import MIDI file: Not a Standard MIDI File\n");
}

TEST_F(TramtoolCommands, RenderFollowsTheTempoMapAndSoundsWhileNotesSound) {
    // Tempo 120 (240 ticks a second) to tick 480, then 60 (120 a second). An organ holds
    // six notes from tick 240 (one second in); the last ends at tick 950.
    ASSERT_TRUE(time::setTempoInForce(0, 120, false));
    // Without this change the song would last 950 / 240 = 3.96 s instead of 5.92 s, so the length
    // check shows whether the tempo map was followed.
    ASSERT_EQ(time::insertTempoChange(480, 60, false), time::MapEditResult::Done);
    // Each note lasts 110 ticks and the next starts 120 after it, which leaves gaps of 10 ticks.
    // That is why the loudness is checked note by note and not across the whole song.
    midi::test::setTrack(0, {{0, 0xC0, 19, 0},
                             {240, 0x90, 60, 100, 110},
                             {360, 0x90, 64, 100, 110},
                             {480, 0x90, 67, 100, 110},
                             {600, 0x90, 72, 100, 110},
                             {720, 0x90, 67, 100, 110},
                             {840, 0x90, 64, 100, 110}});
    writeSong("organ.wrk");
    const std::string d = dir.path().string() + "/";
    const ToolRun out = tramtool("render " + d + "organ.wrk " + d + "organ.wav", dir);
    ASSERT_EQ(out.status, 0) << out.stderrText;
    constexpr int kRate = 44100;
    // Turns a tick into a frame by the two tempos: the first 480 ticks take 2 s, later ones 1/120
    // s each. Tick 240 is frame 44100.
    auto frameOf = [](double tick) {
        const double seconds = tick <= 480 ? tick / 240 : 2 + (tick - 480) / 120;
        return static_cast<std::size_t>(seconds * kRate);
    };
    const std::size_t songEnd = frameOf(950);  // 5.9167 s
    char expected[64];
    // Gives "5.917 s of song", which is looked for as a part of the summary.
    std::snprintf(expected, sizeof expected, "%.3f s of song",
                  static_cast<double>(songEnd) / kRate);
    EXPECT_NE(out.stderrText.find(expected), std::string::npos) << out.stderrText;

    int channels = 0;
    int rate = 0;
    const std::vector<std::int16_t> samples = test::wavSamples(d + "organ.wav", channels, &rate);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(rate, kRate);
    // The samples of the two channels alternate, so a frame is two of them.
    const std::size_t frames = samples.size() / 2;
    ASSERT_GE(frames, songEnd);
    EXPECT_LE(frames, songEnd + 2 * kRate + 64) << "the release lasts 2 s at most";
    constexpr std::size_t kBlock = 64;
    // Largest absolute sample of either channel within the given frames. It stops at the end of
    // the data, and a range wholly beyond it gives 0, which would pass as silence.
    auto peak = [&](std::size_t first, std::size_t count) {
        int most = 0;
        for (std::size_t i = first * 2; i < (first + count) * 2 && i < samples.size(); ++i)
            most = std::max(most, std::abs(int{samples[i]}));
        return most;
    };
    // Stops one block short of the first note, so a start placed on a block's edge does not count
    // as early sound. A peak of 32 out of 32768 is about -60 dB.
    EXPECT_LT(peak(0, frameOf(240) - kBlock), 32) << "sound before the first note";
    // Every block inside a note (past its first 20 ms of attack) is audible: above -50 dB.
    for (double start : {240, 360, 480, 600, 720, 840})
        for (std::size_t f = frameOf(start) + 882; f + kBlock < frameOf(start + 110); f += kBlock)
            ASSERT_GT(peak(f, kBlock), 100) << "silent at frame " << f;
    // It ends at the first silent block of the release, unless the release was cut at 2 s.
    if (frames < songEnd + 2 * kRate) {
        // The subtractions cannot wrap, because frames was found to be at least songEnd, far more
        // than two blocks.
        EXPECT_LT(peak(frames - kBlock, kBlock), 32);
        EXPECT_GE(peak(frames - 2 * kBlock, kBlock), 32);
    }
}

}  // namespace
}  // namespace tram
