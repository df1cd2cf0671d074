// The dump text of small files laid out by hand.
#include "workfile/work_file_dump.h"

#include <gtest/gtest.h>

#include "workfile/byte_stream.h"
#include "workfile/file_bytes.h"

namespace tram::workfile {
namespace {

using test::FileBytes;

// Dumps files assembled with FileBytes and compares the complete text, so any change in the
// wording or order of the dump shows here. The dump returns a load code beside the text, and both
// matter: a broken file still gives the lines decoded before the break.
DumpResult dumpOf(const FileBytes& f) {
    SpanSource source(f.bytes);
    return dumpWorkFile(source);
}

TEST(WorkFileDump, ChunksInFileOrderThenEventsByTrack) {
    // Track 1 comes before track 0 in the file, and its two events share time 480. The chunk lines
    // must follow the file, while the event lines go by track and keep file order for equal times.
    FileBytes one = FileBytes{}.u16(1).u16(2);
    test::event(one, 480, 0x90, 60, 100, 240);
    test::event(one, 480, 0x80, 60, 0, 0);
    FileBytes zero = FileBytes{}.u16(0).u16(1);
    test::event(zero, 5, 0xC0, 7, 0, 0);
    FileBytes f;
    f.header();
    f.chunk(9, FileBytes{}.u16(3).u16(0xFFFE));
    f.chunk(12, FileBytes{}.raw({1, 2}));
    // Bank 70 is out of range, so the line says skipped instead of describing a bank.
    f.chunk(6, FileBytes{}.u8(70).u16(0).u8(0).text(""));
    f.chunk(2, one).chunk(2, zero);
    // Two bytes of track number, 10 + 1 and 0 + 1 for the names and five single bytes make the
    // length 19. 0xFF and 0xF4 must appear as -1 and -12, and the quotes inside the name must be
    // escaped.
    f.chunk(1,
            FileBytes{}.u16(0).text("Bass \"low\"").text("").u8(0xFF).u8(0xF4).u8(3).u8(1).u8(2));
    f.end();
    DumpResult d = dumpOf(f);
    EXPECT_EQ(d.code, LoadCode::Loaded);
    EXPECT_EQ(d.text,
              "header version 512\n"
              "chunk 9 offset length 4: track 3 offset -2\n"
              "chunk 12 unknown length 2\n"
              "chunk 6 sysex length 5: bank 70 skipped\n"
              "chunk 2 events length 20: track 1 count 2\n"
              "chunk 2 events length 12: track 0 count 1\n"
              "chunk 1 track length 19: track 0 name \"Bass \\\"low\\\"\" name2 \"\" channel -1 "
              "key -12 velocity 3 port 1 flags 02\n"
              "end\n"
              "0 5 c0 7 0 0\n"
              "1 480 90 60 100 240\n"
              "1 480 80 60 0 0\n");
}

TEST(WorkFileDump, BrokenFileKeepsWhatWasDecoded) {
    FileBytes f;
    // The second chunk announces 100 bytes and nine events but ends after four. It gets no line,
    // and the missing end line shows that the dump stopped early.
    f.header().chunk(10, FileBytes{}.u16(120)).u8(2).u32(100).u16(0).u16(9);
    DumpResult d = dumpOf(f);
    EXPECT_EQ(d.code, LoadCode::EndOfFile);
    EXPECT_EQ(d.text, "header version 512\nchunk 10 timebase length 2: timebase 120\n");
}

TEST(WorkFileDump, OtherFormatIsRefused) {
    FileBytes f;
    // Twelve bytes are enough for a header, so the refusal rests on the content and not on the
    // length.
    f.raw({18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(dumpOf(f).code, LoadCode::NotThisFormat);
}

}  // namespace
}  // namespace tram::workfile
