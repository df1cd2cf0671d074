/*
 * Loads a work file into the song. readSong checks the header, clears the song and lets readChunks
 * pass each chunk to the reader listed for its id, which writes straight into the track table,
 * maps, banks and settings. Chunks may come in any order, so finishLoadedSong sorts the events and
 * works out derived values only after the last one. A stream that breaks off or a lack of memory
 * leaves the readers as a StreamAbort, which readSong alone catches, clearing the song again.
 */
#include "workfile/work_file_reader.h"

#include <algorithm>
#include <array>
#include <vector>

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
#include "workfile/load_status.h"
#include "workfile/settings_chunk.h"
#include "workfile/song_clear.h"

namespace tram::workfile {

namespace {

// Events are read through a 4096-byte stack buffer, 512 records of 8 bytes at a time.
constexpr std::size_t kEventsPerRead = 512;

// What the chunk being read needs: where its length field ended and what it said.
struct Chunk {
    FieldReader& in;
    LoadOutcome& outcome;
    std::uint64_t contentStart = 0;  // just past the length field
    std::uint32_t length = 0;
    // Seeks from the content start, not the current position, so it lands on the next chunk
    // however many fields were already read.
    void skip() const { in.seek(contentStart + length); }
};

bool isTrackNumber(std::uint16_t n) {
    return n < kTrackCount;
}

// Does no range check; call isTrackNumber first.
store::Track& trackAt(std::uint16_t n) {
    return store::trackTable.tracks[n];
}

// Texts are kept zero-terminated in memory, so a name read from a file ends at
// its first zero byte; what follows could never be shown or written back.
std::string asName(std::string text) {
    // Without a zero byte find returns npos, the largest value, so min keeps the full size.
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

// Ends the whole load when a store call found no room; code after it can count on success.
void requireMemory(bool ok) {
    if (!ok) abortWith(LoadCode::OutOfMemory);
}

void readTrackSettings(const Chunk& c) {
    std::uint16_t number = c.in.word();
    if (!isTrackNumber(number)) return c.skip();
    std::string name = asName(c.in.text());
    std::string name2 = asName(c.in.text());
    requireMemory(store::setTrackName(number, name));
    requireMemory(store::setTrackName2(number, name2));
    store::Track& t = trackAt(number);
    t.channel = c.in.signedByte();
    t.keyPlus = c.in.signedByte();
    t.velPlus = c.in.signedByte();
    t.port = c.in.byte();
    std::uint8_t flags = c.in.byte() & kTrackFlagMask;
    // Only the low five bits come from the file; the rest stay as they are in memory. Flags E2
    // with a file byte of 65 become E0 | 05 = E5.
    t.flags = static_cast<std::uint8_t>((t.flags & ~kTrackFlagMask) | flags);
}

void readTrackEvents(const Chunk& c) {
    std::uint16_t number = c.in.word();
    if (!isTrackNumber(number)) return c.skip();
    std::uint16_t count = c.in.word();
    // Checked before allocating, so that a count larger than what is left in the file does not
    // claim memory first. The product is 64 bits wide.
    c.in.requireAvailable(std::uint64_t{count} * kEventSize);
    store::EventList& list = trackAt(number).events;
    // An empty chunk also replaces: events from an earlier chunk for this track are released.
    if (count == 0) return store::releaseEventList(list);
    // Replaces what an earlier chunk for this track left; reading allocates
    // nothing, so the address holds while the events come in.
    store::Event* events = store::allocateEventList(list, count);
    requireMemory(events != nullptr);
    std::array<std::uint8_t, kEventsPerRead * kEventSize> buffer{};
    for (std::uint32_t done = 0; done < count;) {
        // A count of 1200 is read as 512, 512 and 176 records.
        std::uint32_t n = std::min<std::uint32_t>(kEventsPerRead, count - done);
        c.in.bytes(std::span(buffer).first(n * kEventSize));
        for (std::uint32_t i = 0; i < n; ++i)
            events[done + i] = store::eventFromBytes(&buffer[i * kEventSize]);
        done += n;
    }
}

// The file holds three separate settings where memory has one bit each; any value but 0 sets the
// bit.
std::uint8_t shuttleFlagsOf(const SongSettingsChunk& s) {
    return static_cast<std::uint8_t>((s.autoShuttleRewind != 0 ? store::kShuttleRewind : 0) |
                                     (s.autoShuttleStop != 0 ? store::kShuttleStop : 0) |
                                     (s.autoShuttleRestart != 0 ? store::kShuttleRestart : 0));
}

// Plain assignments, unlike From, Thru and the key, which readSongSettings passes through their
// setters. A field wider than its target keeps only its low bits.
void applyHeldSettings(const SongSettingsChunk& s) {
    store::SongSettingsState& held = store::songSettings;
    held.clockSource = static_cast<std::uint8_t>(s.clockSource);
    held.autoSaveMinutes = static_cast<std::uint8_t>(s.autoSaveMinutes);
    held.locateDelay = static_cast<std::uint16_t>(s.locateDelay);
    held.zeroControllers = static_cast<std::uint8_t>(s.zeroControllers);
    held.sendSongPosition = static_cast<std::uint8_t>(s.sendSongPosition);
    held.sendContinues = static_cast<std::uint8_t>(s.sendContinues);
    held.searchBack = static_cast<std::uint8_t>(s.searchBack);
    held.metronomePlayback = static_cast<std::uint8_t>(s.metronomePlayback);
    held.metronomeRecording = static_cast<std::uint8_t>(s.metronomeRecording);
    held.metronomeAccents = static_cast<std::uint8_t>(s.metronomeAccents);
    held.countIn = static_cast<std::uint8_t>(s.countIn);
    held.recordChannels = static_cast<std::uint16_t>(s.recordChannels);
    held.midiThru = static_cast<std::uint8_t>(s.midiThru);
    held.recordFilter = static_cast<std::uint8_t>(s.recordFilter);  // the interface's mask byte
    held.useChannelTable = static_cast<std::uint8_t>(s.useChannelTable);
    held.channelTable = s.channelTable;
    held.punchEnabled = static_cast<std::uint8_t>(s.punchEnabled);
    held.punchIn = s.punchIn;
    held.punchOut = s.punchOut;
}

void readSongSettings(const Chunk& c) {
    std::array<std::uint8_t, kSongSettingsSize> bytes{};
    // The full fixed-size record is read before anything is applied, so a record cut short changes
    // no setting.
    c.in.bytes(bytes);
    SongSettingsChunk s = decodeSongSettings(bytes);
    store::TrackTableState& table = store::trackTable;
    // Now is stored here and set through its setter by the Load command, which
    // also tells the interface; the reader sends nothing.
    table.now = s.now;
    time::setFrom(s.from);
    time::setThru(s.thru);
    time::setKeySignature(static_cast<int>(s.keySignature));
    applyHeldSettings(s);
    table.shuttleFlags = shuttleFlagsOf(s);
    table.shuttleStopTime = s.autoShuttleStopTime;
    table.shuttleRewindTime = s.autoShuttleRewindTime;
    if (hasTempoOffsets(s)) {
        // Kept as read so files round-trip; a number outside 0-2 acts as 1 where used.
        table.tempoOffsetIndex = static_cast<std::uint8_t>(s.tempoOffsetNumber);
        table.tempoOffsets = {static_cast<std::uint8_t>(s.tempoOffset1),
                              static_cast<std::uint8_t>(s.tempoOffset2),
                              static_cast<std::uint8_t>(s.tempoOffset3)};
    }
    table.songEnd = s.songEnd;
    // Set last, once every setting is in place; readSong takes it back if a later chunk fails.
    c.outcome.settingsRead = true;
}

// Reads an entry count and then that many raw entries, leaving their decoding to the map: 3 tempo
// entries of 18 bytes give a 54-byte image.
std::vector<std::uint8_t> readMapImage(const Chunk& c, std::size_t entryBytes) {
    std::uint16_t count = c.in.word();
    std::uint64_t bytes = std::uint64_t{count} * entryBytes;
    c.in.requireAvailable(bytes);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(bytes));
    c.in.bytes(image);
    return image;
}

void readTempoMap(const Chunk& c) {
    auto image = readMapImage(c, kTempoEntrySize);
    // Only a lack of memory ends the load; with any other result reading goes on at the next
    // chunk. installSmfMaps is stricter and accepts nothing but Done.
    requireMemory(time::loadTempoMap(image) != time::MapEditResult::OutOfMemory);
}

void readMeterMap(const Chunk& c) {
    auto image = readMapImage(c, kMeterEntrySize);
    requireMemory(time::loadMeterMap(image) != time::MapEditResult::OutOfMemory);
}

void readSysexBank(const Chunk& c) {
    std::uint8_t bank = c.in.byte();
    if (bank >= sysx::kBankCount) return c.skip();
    std::uint16_t length = c.in.word();
    std::uint8_t flags = c.in.byte();
    std::string name = asName(c.in.text());
    c.in.requireAvailable(length);
    std::uint8_t* data = sysx::replaceBankData(bank, length);
    // A bank of length 0 needs no storage, so a null address counts as failure only when there are
    // bytes to hold.
    requireMemory(length == 0 || data != nullptr);
    // Fills the bank's own memory directly. The name is set afterwards because storing it may move
    // the heap, and the address is not used past this line.
    if (length > 0) c.in.bytes(std::span(data, length));
    sysx::setAuto(bank, (flags & sysx::kBankAuto) != 0);
    requireMemory(sysx::setBankName(bank, name));
}

void readRegionSlot(const Chunk& c) {
    std::uint8_t slot = c.in.byte();
    if (slot >= time::kRegionSlotCount) return c.skip();
    std::string name = asName(c.in.text());
    std::uint32_t from = c.in.dword();
    std::uint32_t thru = c.in.dword();
    std::array<std::uint8_t, kSelectionBytes> selection{};
    // One bit per track, 256 in all, passed on as stored.
    c.in.bytes(selection);
    requireMemory(time::setRegionSlot(slot, name, from, thru, selection));
}

void readComments(const Chunk& c) {
    std::uint16_t length = c.in.word();
    c.in.requireAvailable(length);
    std::vector<std::uint8_t> text(length);
    c.in.bytes(text);
    // The text is read in full into a local copy first, so the stored comments change only when
    // all of it has arrived.
    requireMemory(sysx::setCommentsText(text));
}

void readTrackOffset(const Chunk& c) {
    std::uint16_t number = c.in.word();
    std::int16_t offset = c.in.signedWord();
    // Both fields are already read here, which does no harm since skip seeks to an absolute
    // position.
    if (!isTrackNumber(number)) return c.skip();
    trackAt(number).offset = offset;
}

void readTimebase(const Chunk& c) {
    // A refused timebase leaves 120, and the file's times are read as 120-tick times.
    time::setTimebase(c.in.word());
}

void readSmpte(const Chunk& c) {
    std::uint16_t fps = c.in.word();
    std::uint32_t offset = c.in.dword();
    // Set only after both fields are read. clearSong does not reset these two values, which is why
    // readSong saves them beforehand.
    time::setFrameRate(fps);
    time::setSmpteOffset(offset);
}

using ChunkReader = void (*)(const Chunk&);

// Indexed by chunk id; id 0 and ids above 11 are skipped by their length.
constexpr std::array<ChunkReader, 12> kChunkReaders = {
    nullptr,       readTrackSettings, readTrackEvents, readSongSettings, readTempoMap, readMeterMap,
    readSysexBank, readRegionSlot,    readComments,    readTrackOffset,  readTimebase, readSmpte,
};

bool readHeader(ByteSource& source) {
    std::array<std::uint8_t, kHeaderSize> header{};
    // A file shorter than the 11-byte header is not this format, rather than a file that broke
    // off.
    if (source.read(header.data(), header.size()) != header.size()) return false;
    if (!std::equal(kMagic.begin(), kMagic.end(), header.begin())) return false;
    if (header[8] != kMagicEnd) return false;
    // Either version byte may be the one that is not 0: 0x0200 is stored as 00 02.
    return (header[9] | header[10]) != 0;  // any version but 0
}

// Runs until the end marker, the only normal way out; a file without one runs into the end of the
// stream and aborts. The length matters only for skip: a reader that decodes its chunk must
// consume exactly its fields, because the next id is read where it stops.
void readChunks(FieldReader& in, LoadOutcome& outcome) {
    for (;;) {
        std::uint8_t id = in.byte();
        if (id == static_cast<std::uint8_t>(ChunkId::End)) return;
        std::uint32_t length = in.dword();
        // The position has to be taken after the length is read, as skip counts from there.
        Chunk chunk{in, outcome, in.position(), length};
        ChunkReader reader = id < kChunkReaders.size() ? kChunkReaders[id] : nullptr;
        if (reader == nullptr)
            chunk.skip();
        else
            reader(chunk);
    }
}

}  // namespace

// Needs every chunk in place: a timebase chunk, for one, may follow the maps, and events are
// stored in file order until they are sorted here. Both maps are recomputed from their first
// entry.
void finishLoadedSong() {
    // Stable, so events of equal time keep the order they were played in.
    for (store::Track& t : store::trackTable.tracks) store::stableSortEventList(t.events);
    store::countSelected();
    store::computeSongEnd();
    time::recomputeMeterMap(0);
    time::recomputeTempoMap(0);
}

LoadOutcome readSong(ByteSource& source) {
    LoadOutcome outcome;
    // Comes before clearSong so that a file of another format leaves the song untouched.
    if (!readHeader(source)) {
        outcome.code = LoadCode::NotThisFormat;
        return outcome;
    }
    // Taken before any chunk is read, since the settings and SMPTE chunks overwrite these values.
    KeptAcrossNew kept = keptAcrossNew();
    clearSong();
    showLoadStatus(kPleaseWait);
    FieldReader in(source);
    try {
        readChunks(in, outcome);
    } catch (const StreamAbort& abort) {
        // Drops whatever the chunks before the failure had stored, then puts back the key and
        // SMPTE values that clearing does not reset.
        clearSong();
        restoreKeptAcrossNew(kept);
        outcome.code = abort.code;
        outcome.detail = abort.detail;
        // The settings chunk may have been read before the failure, but its values are gone with
        // the cleared song.
        outcome.settingsRead = false;
        return outcome;
    }
    finishLoadedSong();
    return outcome;
}

}  // namespace tram::workfile
