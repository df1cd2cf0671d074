// The writer's bytes, checked against files laid out by hand.
#include "workfile/work_file_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "store/track_table.h"
#include "support/temp_dir.h"
#include "support/test_state.h"
#include "sysx/sysx_banks.h"
#include "workfile/byte_stream.h"
#include "workfile/file_bytes.h"
#include "workfile/work_file_format.h"

namespace tram::workfile {
namespace {

using test::FileBytes;

// Checks what the song writer puts out by building the expected bytes by hand and comparing them
// with its output. The tests change the global track table and banks, call songBytes, and either
// compare the whole file or search it for a run of chunks. The rest send the song to a sink that
// runs out of room and through stdio files, where the error code and text must come back to the
// caller.
class WorkFileWriter : public test::StateTest {};

// A new song's 89 settings bytes, offset by offset.
FileBytes newSongSettings() {
    FileBytes s;
    s.u32(0).u32(0).u32(0);      // Now, From, Thru
    s.u8(0).u8(0).u8(0).u16(0);  // key, clock source, auto-save, locate delay
    s.u8(0).u8(1).u8(1).u8(0);   // zero controllers, song position, continues, search-back
    s.u8(0).u32(0x00FFFFFF).u8(0).u32(0);   // shuttle stop and Y, rewind and X
    s.u8(0).u8(1).u8(0).u8(1);              // metronome play, record, accents; count-in
    s.u16(0xFFFF).u8(1).u16(0xDB).u8(0);    // record channels, MIDI thru, record filter, table off
    for (int c = 0; c < 16; ++c) s.u8(c);   // channel c goes to track c
    s.u8(0).u8(1).u8(32).u8(64).u8(128);    // restart, current offset 2, the three offsets
    s.zeros(2).u8(0).u32(0).u32(0).u32(0);  // reserved, punch-in, In, Out, song end
    // The fields above and on the previous line come to 77 bytes, and these 12 zeros bring the
    // block to 89.
    return s.zeros(12);
}

// The chunks stand in the order the writer must emit them, since the result is compared byte for
// byte. The tempo entry follows from the other numbers: 60,000,000 / (100 beats x 120 ticks) =
// 5000 microseconds per tick, stored as a little-endian double.
FileBytes emptySongFile() {
    FileBytes f;
    f.header();
    f.chunk(10, FileBytes{}.u16(120));
    f.chunk(3, newSongSettings());
    // The length 2 counts the closing zero as well as the line feed.
    f.chunk(8, FileBytes{}.u16(2).raw({'\n', 0}));
    // tempo 100 from tick 0, frame 0, 5000.0 microseconds per tick
    f.chunk(4, FileBytes{}.u16(1).u32(0).u32(0).u16(100).raw(
                   {0x00, 0x00, 0x00, 0x00, 0x00, 0x88, 0xB3, 0x40}));
    // 4/4 from measure 1 at tick 0: 120 ticks per beat, 480 per measure
    f.chunk(5, FileBytes{}.u16(1).u32(0).u16(1).u8(4).u8(2).u16(120).u16(480));
    // All ten slots are expected even though each is empty.
    for (int slot = 0; slot < 10; ++slot)
        f.chunk(7, FileBytes{}.u8(slot).text("").u32(0).u32(0).zeros(32));
    f.chunk(11, FileBytes{}.u16(30).u32(0));
    return f.end();
}

TEST_F(WorkFileWriter, EmptySongIsExactlyTheNewSongLayout) {
    // Checks the hand-made layout first, so a miscounted field here is not mistaken for a writer
    // error.
    ASSERT_EQ(newSongSettings().bytes.size(), kSongSettingsSize);
    EXPECT_EQ(songBytes(), emptySongFile().bytes);
}

TEST_F(WorkFileWriter, NamedTrackWithoutEventsGetsAnEmptyEventsChunk) {
    ASSERT_TRUE(store::setTrackName(5, "Bass"));
    store::trackTable.tracks[5].channel = 3;
    store::trackTable.tracks[5].keyPlus = -12;
    store::trackTable.tracks[5].flags = store::kTrackLoop | 0xE0;  // high bits never written
    store::trackTable.tracks[9].offset = -7;
    FileBytes track;
    // Signed values appear as two's complement: keyPlus -12 is 256 - 12 = 0xF4. Of the flags only
    // 0x04 is left once the high bits are dropped.
    track.chunk(1, FileBytes{}.u16(5).text("Bass").text("").u8(3).u8(0xF4).u8(0).u8(0).u8(0x04));
    track.chunk(2, FileBytes{}.u16(5).u16(0));
    FileBytes offset;
    // The offset -7 takes 16 bits: 65536 - 7 = 0xFFF9.
    offset.chunk(9, FileBytes{}.u16(9).u16(0xFFF9));

    auto bytes = songBytes();
    auto contains = [&](const FileBytes& part) {
        return std::search(bytes.begin(), bytes.end(), part.bytes.begin(), part.bytes.end()) !=
               bytes.end();
    };
    // Both chunks are searched as one run, so the empty events chunk must directly follow its
    // track chunk.
    EXPECT_TRUE(contains(track));
    EXPECT_TRUE(contains(offset));
}

TEST_F(WorkFileWriter, BankInUseIsWrittenWithItsFlagAndBytes) {
    const std::vector<std::uint8_t> data = {0xF0, 0x41, 0x10, 0xF7};
    ASSERT_TRUE(sysx::setBankData(2, data));
    ASSERT_TRUE(sysx::setBankName(2, "Piano"));
    sysx::setAuto(2, true);
    ASSERT_TRUE(sysx::setBankName(7, "only a name"));
    FileBytes banks;
    banks.chunk(6, FileBytes{}.u8(2).u16(4).u8(1).text("Piano").raw(data));
    // A name alone is enough for a bank to be written, with length 0 and no data. As the two
    // chunks are searched as one run, nothing may be written for banks 3 to 6 between them.
    banks.chunk(6, FileBytes{}.u8(7).u16(0).u8(0).text("only a name"));
    auto bytes = songBytes();
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), banks.bytes.begin(), banks.bytes.end()),
              bytes.end());
}

// A sink that accepts a number of bytes and then fails like a full disk.
class FullDisk final : public ByteSink {
  public:
    explicit FullDisk(std::size_t room) : room_(room) {}
    bool write(const std::uint8_t*, std::size_t n) override {
        if (failed_) {
            ++writesAfterFailure;
            return false;
        }
        // A write that does not fit is refused whole, and the failure then sticks. Room shrinks
        // with every byte accepted, so seeking back and overwriting uses it up too.
        if (n > room_) {
            failed_ = true;
            return false;
        }
        room_ -= n;
        position_ += n;
        return true;
    }
    bool seek(std::uint64_t p) override {
        position_ = p;
        return !failed_;
    }
    std::uint64_t position() const override { return position_; }
    bool failed() const override { return failed_; }
    std::string errorText() const override { return "No space left on device"; }
    int writesAfterFailure = 0;

  private:
    std::size_t room_;
    std::uint64_t position_ = 0;
    bool failed_ = false;
};

TEST_F(WorkFileWriter, FirstFailedWriteAbandonsTheFile) {
    FullDisk disk(100);
    auto result = writeSong(disk);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, static_cast<int>(LoadCode::IoError));
    EXPECT_EQ(result.error().detail, "No space left on device");
    // The refused write itself is not counted, so 0 means the writer stopped at the first false.
    EXPECT_EQ(disk.writesAfterFailure, 0);
}

TEST_F(WorkFileWriter, FilesAreWrittenAndReadThroughStdio) {
    ASSERT_TRUE(store::setTrackName(0, "on disk"));
    test::TempDir dir;
    std::string path = (dir / "song.wrk").string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(writeSongFile(out));
    std::fclose(out);
    std::string text = test::readFileText(path);
    EXPECT_EQ(std::vector<std::uint8_t>(text.begin(), text.end()), songBytes());

    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    FileSource source(in);
    EXPECT_EQ(source.size(), text.size());
    // One byte more than the file holds makes the read come up short, which is what sets end of
    // file in stdio.
    std::vector<std::uint8_t> back(text.size() + 1);
    EXPECT_EQ(source.read(back.data(), back.size()), text.size());
    EXPECT_EQ(source.status(), StreamStatus::EndOfFile);
    std::fclose(in);
}

TEST_F(WorkFileWriter, FullDeviceIsAnInputOutputError) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
    // A song this small can sit entirely in the stdio buffer, so the error appears only when the
    // buffer is flushed. The result is taken before fclose, so writeSongFile has to bring the
    // failure out itself.
    auto result = writeSongFile(full);
    std::fclose(full);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, static_cast<int>(LoadCode::IoError));
    EXPECT_EQ(result.error().detail, "No space left on device");
}

}  // namespace
}  // namespace tram::workfile
