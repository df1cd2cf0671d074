/*
 * Translates the two earlier releases' layout, a fixed-size header followed by fixed-size event
 * records, into the live song. translateOldFile drives it: the header is parsed into an OldHeader
 * before anything is changed, then the song is cleared and the settings, tracks and events are
 * installed in that order, since tempo events are inserted into the map the header's tempo has
 * started. Helpers report failure by throwing StreamAbort, which translateOldFile answers by
 * clearing the song again. A comments file beside the work file is loaded last, and trouble with
 * its size or memory only adds a notice. encodeOldHeader is the reverse of parseOldHeader.
 */
#include "workfile/old_format.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/dir_listing.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "sysx/comments.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/pitch_names.h"
#include "time/tempo_map.h"
#include "workfile/fields.h"
#include "workfile/load_status.h"
#include "workfile/song_clear.h"

namespace tram::workfile {

namespace {

// Header offsets (bytes 1, 21-24 and 42-85 carry nothing this program uses).
constexpr std::size_t kNowAt = 2, kFromAt = 6, kThruAt = 10, kSongEndAt = 14;
constexpr std::size_t kTempoAt = 18, kNumeratorAt = 19, kDenominatorAt = 20, kKeyAt = 25;
constexpr std::size_t kStopTimeAt = 26, kRewindTimeAt = 30, kChannelsAt = 34, kLocateAt = 36;
constexpr std::size_t kRewindAt = 38, kZeroAt = 39, kPositionAt = 40, kContinuesAt = 41;
// The 256 track records fill the space up to the event count exactly: 86 + 256 * 26 = 6742.
constexpr std::size_t kTracksAt = 86, kTrackRecordSize = 26, kEventCountAt = 6742;
// Track record: 0 channel, 1 key, 2 velocity, 3 active, 4 bit 0 selected, 10-25 name.
constexpr std::size_t kNameAt = 10, kNameField = 16, kMaxNameBytes = 15;

constexpr std::uint8_t kTempoKind = 0x10;    // data 1 holds the tempo
constexpr std::uint8_t kDroppedKind = 0x20;  // not a MIDI event
constexpr int kProgressStep = 100;

// Low byte first, each byte widened before its shift so that a high top byte cannot overflow an
// int. The caller guarantees four bytes from `at`.
std::uint32_t dwordAt(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t wordAt(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Mirror of dwordAt: 0x12345678 is stored as 78 56 34 12.
void putDword(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void putWord(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The name ends at the first zero byte or after 15 bytes, so a field without a terminator is still
// bounded. Exactly 15 dashes or 15 spaces stand for an unnamed track and give an empty string; a
// shorter run of dashes is kept as a real name.
std::string oldTrackName(std::span<const std::uint8_t> field) {
    std::size_t n = 0;
    while (n < kMaxNameBytes && field[n] != 0) ++n;
    std::string name(reinterpret_cast<const char*>(field.data()), n);
    if (name == std::string(kMaxNameBytes, '-') || name == std::string(kMaxNameBytes, ' '))
        return {};
    return name;
}

// The first three bytes are signed: 0xFF is read as -1. Only bit 0 of byte 4 is looked at, while
// any non-zero byte 3 means active.
OldTrack parseOldTrack(std::span<const std::uint8_t> r) {
    OldTrack t;
    t.channel = static_cast<std::int8_t>(r[0]);
    t.keyPlus = static_cast<std::int8_t>(r[1]);
    t.velPlus = static_cast<std::int8_t>(r[2]);
    t.isActive = r[3] != 0;
    t.isSelected = (r[4] & 1) != 0;
    t.name = oldTrackName(r.subspan(kNameAt, kNameField));
    return t;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, so characters above 127 must go through
               // unsigned char first.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string progressText(std::uint32_t left) {
    return "Translating old format file. . ." + std::to_string(left) + " events left. . .";
}

// One entry of the map images the time modules install (and mend) from files.
std::vector<std::uint8_t> singleTempoImage(std::uint8_t tempo) {
    std::vector<std::uint8_t> image(time::kTempoEntryBytes, 0);
    // The tempo is stored as a word although the old header holds one byte; the rest of the entry
    // stays zero.
    putWord(image, 8, tempo);
    return image;
}

std::vector<std::uint8_t> singleMeterImage(std::uint8_t numerator, std::uint8_t noteValue) {
    std::vector<std::uint8_t> image(time::kMeterEntryBytes, 0);
    putWord(image, 4, 1);  // measure 1
    image[6] = numerator;
    // 64 and unlisted note values become an exponent the meter map refuses,
    // so its own safe handling decides.
    image[7] = denominatorExponent(noteValue).value_or(0xFF);
    return image;
}

// Installs the header's song-wide values. It has to run before readEvents, whose tempo changes are
// added to the map loaded here.
void takeHeader(const OldHeader& h) {
    store::TrackTableState& table = store::trackTable;
    table.now = h.now;  // the Load command sets it through its setter
    time::setFrom(h.from);
    time::setThru(h.thru);
    table.songEnd = h.songEnd;
    // Only running out of memory ends the translation; any other result from the two maps is
    // accepted, so an odd tempo or meter does not refuse the file. The meter map is not tried once
    // the tempo map has run out of memory.
    if (time::loadTempoMap(singleTempoImage(h.tempo)) == time::MapEditResult::OutOfMemory ||
        time::loadMeterMap(singleMeterImage(h.numerator, h.denominator)) ==
            time::MapEditResult::OutOfMemory)
        abortWith(LoadCode::OutOfMemory);
    time::setKeySignature(h.keyTonic);
    // For the earlier release the shuttle, recording and sync fields are not taken, and the song
    // keeps the values it had after being cleared.
    if (h.release != kRelease11) return;
    // A stop time beyond the largest event time is lowered to that limit.
    table.shuttleStopTime = std::min<std::uint32_t>(h.shuttleStopTime, store::kMaxEventTime);
    table.shuttleRewindTime = h.shuttleRewindTime;
    // Only bit 0 counts: 3 sets the flag, 2 does not.
    table.shuttleFlags = (h.shuttleRewind & 1) != 0 ? store::kShuttleRewind : 0;
    store::songSettings.recordChannels = h.recordChannels;
    store::songSettings.locateDelay = h.locateDelay;
    store::songSettings.zeroControllers = h.zeroControllers;
    store::songSettings.sendSongPosition = h.sendSongPosition;
    store::songSettings.sendContinues = h.sendContinues;
}

void takeTracks(const OldHeader& h) {
    for (int i = 0; i < kTrackCount; ++i) {
        const OldTrack& o = h.tracks[static_cast<std::size_t>(i)];
        store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(i)];
        t.channel = o.channel;
        t.keyPlus = o.keyPlus;
        t.velPlus = o.velPlus;
        // The sense is reversed: the old record stores active, the track stores muted. The whole
        // flags byte is replaced, so no earlier flag survives.
        t.flags = static_cast<std::uint8_t>((o.isActive ? 0 : store::kTrackMuted) |
                                            (o.isSelected ? store::kTrackSelected : 0));
        if (!store::setTrackName(i, o.name)) abortWith(LoadCode::OutOfMemory);
    }
}

// An event with its destination. The track number is a single byte, so it cannot index past the
// 256 tracks.
struct OldEvent {
    std::uint32_t time;  // all four bytes
    std::uint8_t track;
    store::Event event;
};

// Reads the events in file order; tempo events of active tracks go into the
// tempo map at once, the rest are kept for their tracks.
std::vector<OldEvent> readEvents(FieldReader& in, const OldHeader& h) {
    // Done before the reserve below, so a count larger than the source can hold allocates nothing
    // when the size is known.
    in.requireAvailable(std::uint64_t{h.eventCount} * kOldEventSize);
    std::vector<OldEvent> kept;
    kept.reserve(h.eventCount);
    // Counts down so that `left` can be shown as it is: 250 events produce messages at 200 and
    // 100.
    for (std::uint32_t left = h.eventCount; left > 0; --left) {
        if (left % kProgressStep == 0) showLoadStatus(progressText(left));
        std::array<std::uint8_t, kOldEventSize> b{};
        in.bytes(b);
        // Record layout: bytes 0-3 time, 4 track, 5 status, 6 and 7 data, 8-9 duration.
        OldEvent e{dwordAt(b, 0), b[4], {}};
        // The stored event gets the masked time, while the full value stays in e.time for the
        // tempo map.
        e.event.time = e.time & store::kMaxEventTime;
        e.event.status = b[5];
        e.event.data1 = b[6];
        e.event.data2 = b[7];
        e.event.duration = wordAt(b, 8);
        // The high four bits choose the kind: status 0x93 gives 0x90 and is kept, 0x1F counts as
        // tempo, 0x2F is dropped.
        std::uint8_t kind = b[5] & 0xF0;
        if (kind == kDroppedKind) continue;
        if (kind != kTempoKind) {
            kept.push_back(e);
            continue;
        }
        // Tempo changes outside what the map accepts are dropped, not a failure.
        int tempo = e.event.data1;
        // A tempo event on an inactive track is lost altogether: it reaches neither the map nor
        // the track's list.
        if (!h.tracks[e.track].isActive || tempo < time::kMinTempo || tempo > time::kMaxTempo)
            continue;
        if (time::insertTempoChange(e.time, tempo, false) == time::MapEditResult::OutOfMemory)
            abortWith(LoadCode::OutOfMemory);
    }
    return kept;
}

// Appends each event at the end of its track's list, in file order: one block
// per track, sized once.
void fillTracks(const std::vector<OldEvent>& events) {
    // The first pass only counts, so each list can be allocated at its final size; the second pass
    // copies.
    std::array<std::uint32_t, kTrackCount> counts{};
    for (const OldEvent& e : events) ++counts[e.track];
    for (int i = 0; i < kTrackCount; ++i) {
        // Tracks without events get no block.
        if (counts[static_cast<std::size_t>(i)] == 0) continue;
        store::EventList& list = store::trackTable.tracks[static_cast<std::size_t>(i)].events;
        if (store::allocateEventList(list, counts[static_cast<std::size_t>(i)]) == nullptr)
            abortWith(LoadCode::OutOfMemory);
    }
    // Next free slot per track. Events for tracks 3, 5, 3 go to slot 0 of track 3, slot 0 of track
    // 5 and slot 1 of track 3. The counts above guarantee that no slot passes the end of its
    // block.
    std::array<std::uint32_t, kTrackCount> filled{};
    for (const OldEvent& e : events) {
        store::Event* list = store::eventAddress(store::trackTable.tracks[e.track].events);
        list[filled[e.track]++] = e.event;
    }
}

// Returns at most `limit` bytes. A file that cannot be opened gives an empty vector, the same as
// an empty file, because nothing is then counted as read.
std::vector<std::uint8_t> readFilePrefix(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(limit);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// Having no comments file is normal and changes nothing. Storage and size problems are added as
// notices while outcome.code stays as it is, so the translated song still counts as loaded.
void loadCommentsFile(std::string_view workFileName, LoadOutcome& outcome) {
    std::string path = findCommentsFile(workFileName);
    if (path.empty()) return;
    std::string stem = std::filesystem::path(path).stem().string();
    showLoadStatus("Loading comments from " + stem + ".NOT file. . . .");
    // The text may take no more than the file limit or the largest free block, whichever is
    // smaller. With a capacity of 1000, up to 2004 bytes are read.
    std::uint32_t capacity = std::min(sysx::kCommentsFileLimit, store::largestFree(true));
    // A CR kept before something other than LF is one byte out per byte in, a
    // CR LF pair one per two: twice the room always reaches the limit or the end.
    auto file = readFilePrefix(path, 2 * std::size_t{capacity} + 4);
    sysx::NotepadText text = sysx::notepadTextFromFile(file, capacity);
    auto* bytes = reinterpret_cast<const std::uint8_t*>(text.text.data());
    // If the text cannot be stored, the truncation notice is left out, as there is no text for it
    // to describe.
    if (!sysx::setCommentsText(std::span(bytes, text.text.size())))
        outcome.notices.push_back({"Not enough memory", ""});
    else if (text.truncated)
        outcome.notices.push_back({"Notepad file was too big.", "It was truncated."});
}

}  // namespace

// Finds e with 2^e equal to the note value: 1 gives 0 and 8 gives 3. Zero and values that are no
// power of two, such as 6, give nothing.
std::optional<std::uint8_t> denominatorExponent(std::uint8_t noteValue) {
    for (std::uint8_t e = 0; e <= time::kMaxDenominatorExponent; ++e)
        if (noteValue == (1u << e)) return e;
    return std::nullopt;
}

// The release byte alone decides whether the header is accepted. All other fields are copied
// unchecked, so limits are up to the code that installs them.
std::optional<OldHeader> parseOldHeader(std::span<const std::uint8_t, kOldHeaderSize> b) {
    if (b[0] != kRelease10 && b[0] != kRelease11) return std::nullopt;
    OldHeader h;
    h.release = b[0];
    h.now = dwordAt(b, kNowAt);
    h.from = dwordAt(b, kFromAt);
    h.thru = dwordAt(b, kThruAt);
    h.songEnd = dwordAt(b, kSongEndAt);
    h.tempo = b[kTempoAt];
    h.numerator = b[kNumeratorAt];
    h.denominator = b[kDenominatorAt];
    h.keyTonic = b[kKeyAt];
    h.shuttleStopTime = dwordAt(b, kStopTimeAt);
    h.shuttleRewindTime = dwordAt(b, kRewindTimeAt);
    h.recordChannels = wordAt(b, kChannelsAt);
    h.locateDelay = wordAt(b, kLocateAt);
    h.shuttleRewind = b[kRewindAt];
    h.zeroControllers = b[kZeroAt];
    h.sendSongPosition = b[kPositionAt];
    h.sendContinues = b[kContinuesAt];
    for (std::size_t t = 0; t < h.tracks.size(); ++t)
        h.tracks[t] = parseOldTrack(b.subspan(kTracksAt + t * kTrackRecordSize, kTrackRecordSize));
    // Stored as a word, so an old file holds at most 65535 events.
    h.eventCount = wordAt(b, kEventCountAt);
    return h;
}

std::array<std::uint8_t, kOldHeaderSize> encodeOldHeader(const OldHeader& h) {
    // Starting from zeros fixes the bytes that no field covers, and also ends the names copied in
    // below.
    std::array<std::uint8_t, kOldHeaderSize> b{};
    b[0] = h.release;
    putDword(b, kNowAt, h.now);
    putDword(b, kFromAt, h.from);
    putDword(b, kThruAt, h.thru);
    putDword(b, kSongEndAt, h.songEnd);
    b[kTempoAt] = h.tempo;
    b[kNumeratorAt] = h.numerator;
    b[kDenominatorAt] = h.denominator;
    b[kKeyAt] = h.keyTonic;
    putDword(b, kStopTimeAt, h.shuttleStopTime);
    putDword(b, kRewindTimeAt, h.shuttleRewindTime);
    putWord(b, kChannelsAt, h.recordChannels);
    putWord(b, kLocateAt, h.locateDelay);
    b[kRewindAt] = h.shuttleRewind;
    b[kZeroAt] = h.zeroControllers;
    b[kPositionAt] = h.sendSongPosition;
    b[kContinuesAt] = h.sendContinues;
    for (std::size_t t = 0; t < h.tracks.size(); ++t) {
        const OldTrack& o = h.tracks[t];
        std::size_t at = kTracksAt + t * kTrackRecordSize;
        b[at] = static_cast<std::uint8_t>(o.channel);
        b[at + 1] = static_cast<std::uint8_t>(o.keyPlus);
        b[at + 2] = static_cast<std::uint8_t>(o.velPlus);
        b[at + 3] = o.isActive ? 1 : 0;
        b[at + 4] = o.isSelected ? 1 : 0;
        // An unnamed track is written as 15 dashes, which oldTrackName turns back into an empty
        // name.
        std::string name = o.name.empty() ? std::string(kMaxNameBytes, '-') : o.name;
        // At most 15 characters are copied, so the field's sixteenth byte stays zero; a longer
        // name is cut.
        std::copy_n(name.begin(), std::min(name.size(), kMaxNameBytes), &b[at + kNameAt]);
    }
    putWord(b, kEventCountAt, h.eventCount);
    return b;
}

// Swaps the work file's extension for .NOT and looks in the same directory: dir/Song.x leads to
// dir/Song.NOT. An empty result means there is nothing to load, whether the name is empty, the
// directory cannot be listed or no file matches.
std::string findCommentsFile(std::string_view workFileName) {
    if (workFileName.empty()) return {};
    std::filesystem::path work{std::string(workFileName)};
    std::string wanted = work.stem().string() + ".NOT";
    std::string directory = work.has_parent_path() ? work.parent_path().string() : ".";
    auto entries = platform::listDirectory(directory, "*.*");
    if (!entries) return {};
    const platform::DirEntry* found = nullptr;
    for (const platform::DirEntry& e : *entries) {
        if (e.kind != platform::EntryKind::File || !equalsIgnoringCase(e.name, wanted)) continue;
        // An exact match wins at once, even after another spelling was seen; otherwise the first
        // match in listing order is used. This matters where Song.NOT and song.not can both exist.
        if (e.name == wanted) return platform::joinPath(directory, e.name);
        if (found == nullptr) found = &e;
    }
    return found != nullptr ? platform::joinPath(directory, found->name) : std::string{};
}

LoadOutcome translateOldFile(ByteSource& source, std::string_view fileName) {
    LoadOutcome outcome;
    // Taken before the song is cleared: the name is what the comments file follows.
    std::string name(fileName);
    std::array<std::uint8_t, kOldHeaderSize> bytes{};
    // The attempt to read the current format has already moved the source, so the header is read
    // from the start again.
    source.seek(0);
    bool isWhole = source.read(bytes.data(), bytes.size()) == bytes.size();
    // A source shorter than the header is refused like one with an unknown release byte, and the
    // song is still untouched at this point.
    auto header = isWhole ? parseOldHeader(bytes) : std::nullopt;
    if (!header) {
        outcome.code = LoadCode::NotThisFormat;
        return outcome;
    }
    // Must be taken before clearSong; it is put back only if the translation fails.
    KeptAcrossNew kept = keptAcrossNew();
    clearSong();
    showLoadStatus("File is a Release 1.0/1.1 file. . .translating. . .");
    // The source now stands just behind the header, where the first event record begins, so no
    // seek is needed.
    FieldReader in(source);
    try {
        takeHeader(*header);
        takeTracks(*header);
        fillTracks(readEvents(in, *header));
    } catch (const StreamAbort& abort) {
        // Removes whatever the failed translation had installed, so that no half-translated song
        // remains.
        clearSong();
        restoreKeptAcrossNew(kept);
        outcome.code = abort.code;
        outcome.detail = abort.detail;
        return outcome;
    }
    // Uses the copy of the name made at the start, since clearSong has run since then.
    loadCommentsFile(name, outcome);
    showLoadStatus("Release 1.1 file loaded OK.");
    outcome.format = header->release == kRelease10 ? SongFormat::Release10 : SongFormat::Release11;
    outcome.settingsRead = true;
    finishLoadedSong();
    return outcome;
}

}  // namespace tram::workfile
