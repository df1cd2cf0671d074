/*
 * Carries track events between work-file bytes and the clipboard's lists. Going in, readClipboard
 * checks the header, empties the clipboard, walks the chunks and sorts what arrived; a failure
 * inside the helpers travels up as a StreamAbort and becomes a LoadOutcome there. Going out,
 * clipboardSongBytes serialises the song in memory, cuts it into chunk spans and splices freshly
 * written clipboard tracks in where the song's own track chunks stood.
 */
#include "workfile/clipboard_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "edit/clipboard.h"
#include "store/track_table.h"
#include "workfile/fields.h"
#include "workfile/work_file_format.h"
#include "workfile/work_file_writer.h"

namespace tram::workfile {

namespace {

constexpr std::size_t kEventsPerRead = 512;

// The word after the magic must be non-zero. A source too short for the header throws instead of
// returning false, so the caller has to treat both alike.
bool hasCurrentHeader(FieldReader& in) {
    std::array<std::uint8_t, kMagic.size()> magic{};
    in.bytes(magic);
    if (magic != kMagic || in.byte() != kMagicEnd) return false;
    return in.word() != 0;
}

// A refused track number is passed over by seeking from contentStart, since the number has already
// been consumed by then.
void readClipboardEvents(FieldReader& in, std::uint64_t contentStart, std::uint32_t length) {
    std::uint16_t number = in.word();
    if (number >= kTrackCount) return in.seek(contentStart + length);
    std::uint16_t count = in.word();
    // Checked before the list is touched, so a count the source cannot back ends the merge before
    // a block is allocated for it.
    in.requireAvailable(std::uint64_t{count} * kEventSize);
    store::EventList& list = edit::clipboard.tracks[number];
    if (count == 0) return store::releaseEventList(list);
    store::Event* events = store::allocateEventList(list, count);
    if (events == nullptr) abortWith(LoadCode::OutOfMemory);
    std::array<std::uint8_t, kEventsPerRead * kEventSize> buffer{};
    // Events pass through a fixed buffer in batches: a count of 1200 is read as 512, 512 and 176.
    for (std::uint32_t done = 0; done < count;) {
        std::uint32_t n = std::min<std::uint32_t>(kEventsPerRead, count - done);
        in.bytes(std::span(buffer).first(n * kEventSize));
        for (std::uint32_t i = 0; i < n; ++i)
            events[done + i] = store::eventFromBytes(&buffer[i * kEventSize]);
        done += n;
    }
}

// The End id is the one normal way out; data that stops without it ends in a StreamAbort from the
// next read.
void readClipboardChunks(FieldReader& in) {
    for (;;) {
        std::uint8_t id = in.byte();
        if (id == static_cast<std::uint8_t>(ChunkId::End)) return;
        std::uint32_t length = in.dword();
        // Taken after the length field, because the length counts content only: contentStart +
        // length is the next chunk's id.
        std::uint64_t contentStart = in.position();
        if (id == static_cast<std::uint8_t>(ChunkId::TrackEvents))
            readClipboardEvents(in, contentStart, length);
        else
            in.seek(contentStart + length);
    }
}

// The chunks of a work file this program wrote, as (offset, size) spans.
struct ChunkSpan {
    std::uint8_t id = 0;
    std::size_t offset = 0;
    std::size_t size = 0;  // id, length field and content
};

std::uint32_t dwordAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // The top byte is widened before its shift, as shifting a promoted int by 24 could run into
    // the sign bit.
    return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                      (std::uint32_t{bytes[at + 3]} << 24));
}

// Expects a complete work file, as span ends are not checked here. Five bytes of id and length
// precede the content, so a chunk at offset 100 with length 20 has size 25 and the next starts at
// 125. The End marker gets no span.
std::vector<ChunkSpan> chunksOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<ChunkSpan> chunks;
    std::size_t at = kHeaderSize;
    while (at + 5 <= bytes.size() && bytes[at] != static_cast<std::uint8_t>(ChunkId::End)) {
        std::size_t size = 5 + std::size_t{dwordAt(bytes, at + 1)};
        chunks.push_back({bytes[at], at, size});
        at += size;
    }
    return chunks;
}

bool isTrackChunk(std::uint8_t id) {
    return id == static_cast<std::uint8_t>(ChunkId::TrackSettings) ||
           id == static_cast<std::uint8_t>(ChunkId::TrackEvents);
}

void writeClipboardTrack(FieldWriter& out, int number) {
    writeTrackSettings(out, number, store::trackTable.tracks[static_cast<std::size_t>(number)]);
    writeTrackEvents(out, number, edit::clipboard.tracks[static_cast<std::size_t>(number)]);
}

// Yields a bare run of chunks without header or End marker, ready to be spliced into a song.
std::vector<std::uint8_t> clipboardTrackBytes() {
    MemorySink sink;
    FieldWriter out(sink);
    for (int i = 0; i < kTrackCount; ++i)
        if (!store::isEmpty(edit::clipboard.tracks[static_cast<std::size_t>(i)]))
            writeClipboardTrack(out, i);
    return sink.bytes();
}

}  // namespace

LoadOutcome readClipboard(ByteSource& source) {
    LoadOutcome outcome;
    FieldReader in(source);
    try {
        if (!hasCurrentHeader(in)) {
            outcome.code = LoadCode::NotThisFormat;
            return outcome;
        }
    } catch (const StreamAbort&) {
        // Any read failure within the header counts as a foreign file, and the clipboard is still
        // untouched.
        outcome.code = LoadCode::NotThisFormat;
        return outcome;
    }
    edit::clearClipboard();
    try {
        readClipboardChunks(in);
    } catch (const StreamAbort& abort) {
        // Drops the tracks filled before the failure, so no partial merge remains.
        edit::clearClipboard();
        outcome.code = abort.code;
        outcome.detail = abort.detail;
        return outcome;
    }
    // Stable, so events with equal times keep their file order.
    for (store::EventList& list : edit::clipboard.tracks) store::stableSortEventList(list);
    return outcome;
}

std::vector<std::uint8_t> clipboardSongBytes() {
    const std::vector<std::uint8_t> song = songBytes();
    const std::vector<ChunkSpan> chunks = chunksOf(song);
    const std::vector<std::uint8_t> tracks = clipboardTrackBytes();
    std::vector<std::uint8_t> out(song.begin(), song.begin() + kHeaderSize);
    bool isPlaced = false;
    for (const ChunkSpan& c : chunks) {
        // The track chunks stand between the comments and the tempo map.
        bool isTrackPlace =
            isTrackChunk(c.id) || c.id == static_cast<std::uint8_t>(ChunkId::TempoMap);
        // The first track or tempo chunk marks the place, once only: comments, settings, events,
        // tempo becomes comments, clipboard tracks, tempo. A song without track chunks gets them
        // just before its tempo map.
        if (isTrackPlace && !isPlaced) {
            out.insert(out.end(), tracks.begin(), tracks.end());
            isPlaced = true;
        }
        if (isTrackChunk(c.id)) continue;
        auto first = song.begin() + static_cast<std::ptrdiff_t>(c.offset);
        out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(c.size));
    }
    // Reached when the song has neither track chunks nor a tempo map.
    if (!isPlaced) out.insert(out.end(), tracks.begin(), tracks.end());
    out.push_back(static_cast<std::uint8_t>(ChunkId::End));
    return out;
}

}  // namespace tram::workfile
