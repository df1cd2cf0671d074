// The fuzz targets' seed files are made by the program's own writer. With
// TRAM_WRITE_SEEDS set to the source tree, this writes them afresh; without
// it, it checks that the committed seeds still load the way they were made to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/state_reset.h"
#include "store/track_table.h"
#include "support/test_state.h"
#include "workfile/byte_stream.h"
#include "workfile/file_bytes.h"
#include "workfile/old_format.h"
#include "workfile/song_builder.h"
#include "workfile/work_file_reader.h"
#include "workfile/work_file_writer.h"

namespace tram::workfile {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Makes named seed files in memory, each paired with the load code it must give, and hands them to
// one routine that either saves them or loads the saved copies. Songs in the current format are
// taken from the global song state, so that state is reset before each one is built; old-format
// files are encoded from a header struct and hand-packed event records. Some seeds are then cut or
// given an extra chunk. The check compares load codes alone, so saved bytes may differ from
// freshly made ones and still pass.
struct Seed {
    std::string name;
    Bytes bytes;
    LoadCode expected;
};

Bytes randomSong(unsigned seed) {
    // The song lives in global state: the reset has to come first and songBytes last, or the
    // previous seed's song could end up in this file.
    resetAllState();
    test::buildRandomSong(seed);
    return songBytes();
}

Bytes cutShort(Bytes bytes) {
    bytes.resize(bytes.size() * 2 / 3);
    return bytes;
}

Bytes withUnknownChunk(Bytes bytes) {
    // Id 12, a little-endian length of 3, then three content bytes. Offset 11 is just behind the
    // header of eight letters, 0x1A and two version bytes; any other offset would split the header
    // or a chunk.
    const Bytes unknown = {12, 3, 0, 0, 0, 1, 2, 3};
    bytes.insert(bytes.begin() + 11, unknown.begin(), unknown.end());
    return bytes;
}

std::vector<Seed> workFileSeeds() {
    std::vector<Seed> seeds;
    resetAllState();
    seeds.push_back({"empty_song.wrk", songBytes(), LoadCode::Loaded});
    for (unsigned s : {1u, 2u, 3u})
        seeds.push_back({"random_" + std::to_string(s) + ".wrk", randomSong(s), LoadCode::Loaded});
    seeds.push_back({"unknown_chunk.wrk", withUnknownChunk(randomSong(4)), LoadCode::Loaded});
    seeds.push_back({"cut_short.wrk", cutShort(randomSong(5)), LoadCode::EndOfFile});
    return seeds;
}

Bytes oldFile(std::uint8_t release, unsigned seed) {
    std::mt19937 rng(seed);
    OldHeader h;
    h.release = release;
    h.now = 960;
    h.thru = 1920;
    h.tempo = 132;
    h.numerator = 3;
    h.denominator = 8;
    for (int t = 0; t < 8; ++t) {
        h.tracks[static_cast<std::size_t>(t)].isActive = t % 3 != 0;
        h.tracks[static_cast<std::size_t>(t)].name = test::randomName(rng, 15);
    }
    Bytes events;
    for (int i = 0; i < 240; ++i) {
        std::uint32_t time = static_cast<std::uint32_t>(i * 40);
        // Of the 240 events 15 are tempo changes, 8 are of kind 0x20 and 217 are notes. Event 0
        // meets both conditions and becomes a tempo change, since 17 is tried first.
        std::uint8_t kind = i % 17 == 0 ? 0x10 : (i % 29 == 0 ? 0x20 : 0x90);
        std::uint8_t d1 = kind == 0x10 ? static_cast<std::uint8_t>(60 + i % 100)
                                       : static_cast<std::uint8_t>(rng() % 128);
        // The largest time is 239 * 40 = 9560, which fits two bytes, so the upper two are constant
        // zeros. Later times would need them filled.
        Bytes e = {static_cast<std::uint8_t>(time),
                   static_cast<std::uint8_t>(time >> 8),
                   0,
                   0,
                   static_cast<std::uint8_t>(i % 8),
                   kind,
                   d1,
                   64,
                   120,
                   0};
        events.insert(events.end(), e.begin(), e.end());
    }
    h.eventCount = 240;
    auto header = encodeOldHeader(h);
    // One allocation of the final size: GCC 12 warns falsely about the
    // vector's growth when the events are inserted behind the header.
    Bytes file(header.size() + events.size());
    std::copy(header.begin(), header.end(), file.begin());
    std::copy(events.begin(), events.end(),
              file.begin() + static_cast<std::ptrdiff_t>(header.size()));
    return file;
}

Bytes inTheEvents(Bytes bytes) {
    // With 240 events of ten bytes, 2400 / 2 + 3 = 1203 event bytes stay: 120 whole records and
    // three bytes of the next, so the cut falls inside a record.
    bytes.resize(kOldHeaderSize + (bytes.size() - kOldHeaderSize) / 2 + 3);
    return bytes;
}

std::vector<Seed> oldFileSeeds() {
    return {
        {"release_10.wrk", oldFile(16, 1), LoadCode::Loaded},
        {"release_11.wrk", oldFile(17, 2), LoadCode::Loaded},
        {"release_11_cut.wrk", inTheEvents(oldFile(17, 3)), LoadCode::EndOfFile},
    };
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeOrCheck(const std::vector<Seed>& seeds, const fs::path& dir, bool isOld) {
    const char* target = std::getenv("TRAM_WRITE_SEEDS");
    for (const Seed& s : seeds) {
        fs::path path =
            (target != nullptr ? fs::path(target) : fs::path(TRAM_SOURCE_DIR)) / dir / s.name;
        if (target != nullptr) {
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(s.bytes.data()),
                       static_cast<std::streamsize>(s.bytes.size()));
            continue;
        }
        Bytes committed = readFile(path);
        // A missing file also reads as empty, so this catches a seed that was not saved. The
        // assertion leaves the function, and the seeds after it go unchecked.
        ASSERT_FALSE(committed.empty()) << path;
        resetAllState();
        SpanSource source(committed);
        LoadOutcome outcome = isOld ? translateOldFile(source, "") : readSong(source);
        EXPECT_EQ(outcome.code, s.expected) << s.name;
    }
}

class FuzzSeeds : public test::StateTest {};

TEST_F(FuzzSeeds, WorkFileSeedsLoadAsMade) {
    writeOrCheck(workFileSeeds(), "tests/fuzz/work_file", false);
}

TEST_F(FuzzSeeds, OldWorkFileSeedsLoadAsMade) {
    writeOrCheck(oldFileSeeds(), "tests/fuzz/old_work_file", true);
}

}  // namespace
}  // namespace tram::workfile
