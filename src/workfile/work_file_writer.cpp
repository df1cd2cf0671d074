/*
 * Turns the song held in the store, time and sysx state into a stream of chunks. writeSong works
 * out the song end, then passes one FieldWriter from chunk writer to chunk writer; a StreamAbort
 * thrown in one of them ends the run there and comes back as an Error. writeSongFile and songBytes
 * choose the sink, a stdio file or memory, and the first also flushes. The writers read live state
 * rather than a snapshot, so the song must stay unchanged while a call runs.
 */
#include "workfile/work_file_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "store/song_settings.h"
#include "store/track_table.h"
#include "sysx/comments.h"
#include "sysx/sysx_banks.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/pitch_names.h"
#include "time/region_memory.h"
#include "time/smpte.h"
#include "time/tempo_map.h"
#include "workfile/fields.h"
#include "workfile/work_file_format.h"

namespace tram::workfile {

namespace {

// Bounds the stack buffer in writeTrackEvents, whatever the length of the list.
constexpr std::size_t kEventsPerWrite = 512;

// One event or either name is enough to keep a track. Other settings alone, such as a port or a
// transposition, do not, so a track with only those gets no settings or events chunk.
bool isTrackKept(const store::Track& t) {
    return t.events.count > 0 || t.name != store::kNoHandle || t.name2 != store::kNoHandle;
}

// Stands before the first chunk and is no chunk itself, so it carries neither an id nor a length.
void writeHeader(FieldWriter& out) {
    out.bytes(kMagic);
    out.byte(kMagicEnd);
    out.word(kVersion);
}

void writeTimebase(FieldWriter& out) {
    out.beginChunk(ChunkId::Timebase);
    out.word(time::kTimebase);
    out.endChunk();
}

void writeSettings(FieldWriter& out) {
    out.beginChunk(ChunkId::SongSettings);
    out.bytes(encodeSongSettings(currentSongSettings()));
    out.endChunk();
}

// The chunk is written even for an empty text, with a count of 0. The count is a 16-bit word, so
// it matches the bytes that follow only up to 65535 of them.
void writeComments(FieldWriter& out) {
    auto text = sysx::commentsBytes();
    out.beginChunk(ChunkId::Comments);
    out.word(static_cast<std::uint16_t>(text.size()));
    out.bytes(text);
    out.endChunk();
}

}  // namespace

// The casts keep the low eight bits, so a negative value goes out in two's complement: a keyPlus
// of -1 becomes 255.
void writeTrackSettings(FieldWriter& out, int number, const store::Track& t) {
    out.beginChunk(ChunkId::TrackSettings);
    out.word(static_cast<std::uint16_t>(number));
    out.text(store::nameText(t.name));
    out.text(store::nameText(t.name2));
    out.byte(static_cast<std::uint8_t>(t.channel));
    out.byte(static_cast<std::uint8_t>(t.keyPlus));
    out.byte(static_cast<std::uint8_t>(t.velPlus));
    out.byte(t.port);
    // Flag bits outside the mask belong to the session and stay out of the file.
    out.byte(t.flags & kTrackFlagMask);
    out.endChunk();
}

// An empty list still gives a whole chunk: the track number, a count of 0 and no event bytes.
void writeTrackEvents(FieldWriter& out, int number, const store::EventList& list) {
    out.beginChunk(ChunkId::TrackEvents);
    out.word(static_cast<std::uint16_t>(number));
    out.word(list.count);
    // Writing allocates nothing, so the block stays where it is.
    const store::Event* events = store::eventAddress(list);
    std::array<std::uint8_t, kEventsPerWrite * kEventSize> buffer{};
    // A list of 1200 events goes out in three passes of 512, 512 and 176. The buffer is reused, so
    // the last pass hands over only its first 176 events and not what the pass before left behind
    // them.
    for (std::uint32_t done = 0; done < list.count;) {
        std::uint32_t n = std::min<std::uint32_t>(kEventsPerWrite, list.count - done);
        for (std::uint32_t i = 0; i < n; ++i)
            store::eventToBytes(events[done + i], &buffer[i * kEventSize]);
        out.bytes(std::span(buffer).first(n * kEventSize));
        done += n;
    }
    out.endChunk();
}

namespace {

// Skipped tracks leave gaps, so both chunks of a track carry its number, counted from 0.
void writeTracks(FieldWriter& out) {
    for (int i = 0; i < kTrackCount; ++i) {
        const store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(i)];
        if (!isTrackKept(t)) continue;
        writeTrackSettings(out, i, t);
        writeTrackEvents(out, i, t.events);
    }
}

// The count is in map entries, not bytes, and must come from the same state of the map as the
// image.
void writeMap(FieldWriter& out, ChunkId id, std::size_t count,
              const std::vector<std::uint8_t>& image) {
    out.beginChunk(id);
    out.word(static_cast<std::uint16_t>(count));
    out.bytes(image);
    out.endChunk();
}

void writeBanks(FieldWriter& out) {
    for (int i = 0; i < sysx::kBankCount; ++i) {
        if (!sysx::isBankInUse(i)) continue;
        const sysx::SysexBank& b = sysx::sysexBanks.banks[static_cast<std::size_t>(i)];
        auto data = sysx::bankData(i);
        out.beginChunk(ChunkId::SysexBank);
        out.byte(static_cast<std::uint8_t>(i));
        out.word(static_cast<std::uint16_t>(data.size()));
        // Only the auto flag is kept; the bank's other flag bits are dropped.
        out.byte(b.flags & sysx::kBankAuto);
        out.text(sysx::bankName(i));
        out.bytes(data);
        out.endChunk();
    }
}

// Unlike banks, unused slots are written too, so the number of these chunks is fixed.
void writeRegionSlots(FieldWriter& out) {
    for (int i = 0; i < time::kRegionSlotCount; ++i) {
        const time::RegionSlot& slot = time::regionMemory.slots[static_cast<std::size_t>(i)];
        out.beginChunk(ChunkId::RegionSlot);
        out.byte(static_cast<std::uint8_t>(i));
        out.text(time::regionName(i));
        out.dword(slot.from);
        out.dword(slot.thru);
        out.bytes(time::selectionBytes(slot));
        out.endChunk();
    }
}

// Goes by the offset alone and not by isTrackKept, so a track without events or names still keeps
// its offset.
void writeTrackOffsets(FieldWriter& out) {
    for (int i = 0; i < kTrackCount; ++i) {
        const store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(i)];
        if (t.offset == 0) continue;
        out.beginChunk(ChunkId::TrackOffset);
        out.word(static_cast<std::uint16_t>(i));
        // Negative offsets go out in two's complement: -120 becomes 65416.
        out.word(static_cast<std::uint16_t>(t.offset));
        out.endChunk();
    }
}

void writeSmpte(FieldWriter& out) {
    out.beginChunk(ChunkId::Smpte);
    out.word(static_cast<std::uint16_t>(time::smpte.fps));
    out.dword(time::smpte.smpteOffset);
    out.endChunk();
}

}  // namespace

// Gathers what the chunk holds from the markers, the song settings and the track table. The song
// end is copied as last computed; this function does not refresh it.
SongSettingsChunk currentSongSettings() {
    const store::SongSettingsState& s = store::songSettings;
    const store::TrackTableState& table = store::trackTable;
    SongSettingsChunk c;
    c.now = time::nowTick();
    c.from = time::markers.from;
    c.thru = time::markers.thru;
    c.keySignature = time::keySignature.tonic;
    c.clockSource = s.clockSource;
    c.autoSaveMinutes = s.autoSaveMinutes;
    c.locateDelay = s.locateDelay;
    c.zeroControllers = s.zeroControllers;
    c.sendSongPosition = s.sendSongPosition;
    c.sendContinues = s.sendContinues;
    c.searchBack = s.searchBack;
    // The track table packs the three auto-shuttle switches into one flags field; the chunk has a
    // separate field for each.
    c.autoShuttleStop = (table.shuttleFlags & store::kShuttleStop) != 0;
    c.autoShuttleStopTime = table.shuttleStopTime;
    c.autoShuttleRewind = (table.shuttleFlags & store::kShuttleRewind) != 0;
    c.autoShuttleRewindTime = table.shuttleRewindTime;
    c.metronomePlayback = s.metronomePlayback;
    c.metronomeRecording = s.metronomeRecording;
    c.metronomeAccents = s.metronomeAccents;
    c.countIn = s.countIn;
    c.recordChannels = s.recordChannels;
    c.midiThru = s.midiThru;
    c.recordFilter = s.recordFilter;
    c.useChannelTable = s.useChannelTable;
    c.channelTable = s.channelTable;
    c.autoShuttleRestart = (table.shuttleFlags & store::kShuttleRestart) != 0;
    c.tempoOffsetNumber = table.tempoOffsetIndex;
    c.tempoOffset1 = table.tempoOffsets[0];
    c.tempoOffset2 = table.tempoOffsets[1];
    c.tempoOffset3 = table.tempoOffsets[2];
    c.punchEnabled = s.punchEnabled;
    c.punchIn = s.punchIn;
    c.punchOut = s.punchOut;
    c.songEnd = table.songEnd;
    return c;
}

Result<Done> writeSong(ByteSink& sink) {
    // Must come before writeSettings, which copies the song end into its chunk.
    store::computeSongEnd();
    FieldWriter out(sink);
    try {
        writeHeader(out);
        writeTimebase(out);
        writeSettings(out);
        writeComments(out);
        writeTracks(out);
        writeMap(out, ChunkId::TempoMap, time::tempoCount(), time::tempoMapImage());
        writeMap(out, ChunkId::MeterMap, time::meterCount(), time::meterMapImage());
        writeBanks(out);
        writeRegionSlots(out);
        writeTrackOffsets(out);
        writeSmpte(out);
        out.endMarker();
    } catch (const StreamAbort& abort) {
        return Error{static_cast<int>(abort.code), abort.detail};
    }
    return Done{};
}

// The file stays open and remains the caller's to close, on success and on failure.
Result<Done> writeSongFile(std::FILE* file) {
    FileSink sink(file);
    auto written = writeSong(sink);
    if (!written) return written;
    // Cleared so that an old error is not reported as this one. If ferror is set but the flush
    // leaves errno at 0, the text falls back to that of EIO.
    errno = 0;
    // Buffered bytes reach the system only here, so a full disk may show now.
    if (std::fflush(file) != 0 || std::ferror(file))
        return Error{static_cast<int>(LoadCode::IoError), std::strerror(errno != 0 ? errno : EIO)};
    return Done{};
}

std::vector<std::uint8_t> songBytes() {
    MemorySink sink;
    writeSong(sink);  // a memory sink does not fail
    return sink.bytes();
}

}  // namespace tram::workfile
