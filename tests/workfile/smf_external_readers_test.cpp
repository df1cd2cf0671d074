// Independent readers and writers of MIDI files: every exported file is read by mido (the
// system's python3-mido) with the same notes as the program's own reader finds, and by
// midicsv (under timeout, since it can loop on damaged files) without error; files that
// mido writes import with their note counts, and cut or damaged copies of them are refused
// or taken as far as they are whole, with a message. Fails, never skips, without the tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/temp_dir.h"
#include "support/test_state.h"
#include "time/meter_map.h"
#include "time/tempo_map.h"
#include "workfile/smf_reader.h"
#include "workfile/smf_writer.h"
#include "workfile/song_builder.h"

namespace tram::workfile {
namespace {

using Lines = std::vector<std::string>;
const std::string kScript = std::string(TRAM_SOURCE_DIR) + "/tests/workfile/smf_mido.py";

struct CommandRun {
    int status = -1;
    std::string output;
};

CommandRun run(const std::string& command) {
    CommandRun result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

Lines lines(const std::string& text) {
    Lines out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// The notes of the song as the mido script prints them; song track t is file track t + 1,
// behind the conductor.
Lines songNotes() {
    Lines out;
    for (int t = 0; t < store::kTrackCount; ++t) {
        const store::EventList& list = store::trackTable.tracks[static_cast<std::size_t>(t)].events;
        const store::Event* e = store::eventAddress(list);
        for (std::uint32_t i = 0; i < list.count; ++i) {
            if ((e[i].status >> 4) != 0x9) continue;
            out.push_back(std::to_string(t + 1) + " " + std::to_string(e[i].status & 0x0F) + " " +
                          std::to_string(e[i].data1) + " " + std::to_string(e[i].data2) + " " +
                          std::to_string(e[i].time) + " " +
                          std::to_string(e[i].time + e[i].duration));
        }
    }
    return out;
}

class SmfExternalReaders : public test::StateTest {
  protected:
    void checkExported(const std::string& what) {
        const SmfExport exported = exportSmf();
        const auto file = dir / (what + ".mid");
        test::writeFileText(file, std::string(exported.bytes.begin(), exported.bytes.end()));
        const CommandRun mido = run("/usr/bin/python3 " + kScript + " notes " + file.string());
        ASSERT_EQ(mido.status, 0) << mido.output;
        ASSERT_TRUE(importSmf(exported.bytes).imported);
        Lines ours = songNotes();
        Lines theirs = lines(mido.output);
        EXPECT_FALSE(theirs.empty()) << what;
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(theirs, ours) << what;
        const CommandRun csv = run("timeout 20 midicsv " + file.string() + " /dev/null");
        EXPECT_EQ(csv.status, 0) << what << ": " << csv.output;
        EXPECT_EQ(csv.output, "") << what;
    }
    test::TempDir dir;
};

TEST_F(SmfExternalReaders, ExportedFilesReadTheSameInMidoAndMidicsv) {
    for (unsigned seed : {3u, 11u, 26u}) {
        test::buildRandomSong(seed);
        // Every track with events plays (muted ones are left out, which the writer tests cover).
        for (store::Track& t : store::trackTable.tracks)
            t.flags &= static_cast<std::uint8_t>(~(store::kTrackMuted | store::kTrackArchived));
        checkExported("random" + std::to_string(seed));
        SetUp();
    }
    ASSERT_EQ(time::insertTempoChange(960, 140, false), time::MapEditResult::Done);
    ASSERT_EQ(time::setMeterAtMeasure(3, 3, 2), time::MapEditResult::Done);
    std::mt19937 rng(5);
    test::fillTrack(0, rng, 200);
    store::trackTable.tracks[0].flags = store::kTrackLoop;
    test::fillTrack(1, rng, 50);
    store::trackTable.tracks[1].flags = 0;
    store::computeSongEnd();
    checkExported("maps_and_loops");
}

TEST_F(SmfExternalReaders, FilesFromOutsideImportWithTheirNoteCounts) {
    const CommandRun made = run("/usr/bin/python3 " + kScript + " make " + dir.path().string());
    ASSERT_EQ(made.status, 0) << made.output;
    const Lines files = lines(made.output);
    ASSERT_EQ(files.size(), 3u) << made.output;
    for (const std::string& line : files) {
        const std::string name = line.substr(0, line.find(' '));
        const unsigned expected =
            static_cast<unsigned>(std::stoul(line.substr(line.find(' ') + 1)));
        const std::string text = test::readFileText(dir / name);
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        SmfImport whole = importSmf(bytes);
        ASSERT_TRUE(whole.imported) << name << ": " << whole.detail;
        EXPECT_EQ(whole.notes, expected) << name;
        EXPECT_TRUE(whole.notices.empty()) << name << ": " << whole.notices.front();
        // Cut anywhere: refused, or read as far as whole, and said so.
        for (std::size_t cut = 0; cut < bytes.size(); cut += 13) {
            SmfImport part = importSmf(std::span(bytes).first(cut));
            EXPECT_TRUE(part.imported ? !part.notices.empty() : !part.detail.empty())
                << name << " cut at " << cut;
            if (part.imported) {
                EXPECT_LE(part.notes, expected);
            }
        }
        // Damaged bytes: never a crash (the sanitizer build watches), and a refusal says why.
        std::mt19937 rng(7);
        for (int n = 0; n < 200; ++n) {
            std::vector<std::uint8_t> damaged = bytes;
            for (int k = 0; k < 3; ++k)
                damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
            SmfImport i = importSmf(damaged);
            EXPECT_TRUE(i.imported || !i.detail.empty());
        }
    }
}

}  // namespace
}  // namespace tram::workfile
