/*
 * Builds the song from the parsed records. collectMaps gathers tempo, meter, key and markers from
 * all tracks, trackSources decides which events form which song track, and buildTrack turns each
 * source into stored events, pairing note-ons with note-offs and collecting exclusive messages in
 * one bank table shared by all tracks. This works on local data; buildSongFromSmf clears the song
 * only afterwards and then installs tracks, banks and maps. Whatever does not fit is left out or
 * adjusted and counted, and addNotices turns the counts into lines for the user. The sources point
 * into the SmfFile, which must outlive them.
 */
#include "workfile/smf_song_builder.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>

#include "store/track_table.h"
#include "sysx/sysx_banks.h"
#include "time/smpte.h"
#include "workfile/smf_song_maps.h"
#include "workfile/song_clear.h"
#include "workfile/work_file_format.h"
#include "workfile/work_file_reader.h"

namespace tram::workfile {

namespace {

constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaMarker = 0x06;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaTimeSignature = 0x58;
constexpr std::uint8_t kMetaKeySignature = 0x59;
constexpr std::uint32_t kMaxDuration = 0xFFFF;

// One song track to be: the file events that go into it, in time order.
struct TrackSource {
    // Borrowed from the SmfFile; its event vectors must not change while a source is in use.
    std::vector<const SmfEvent*> events;
    std::uint64_t endTime = 0;
};

// One song track as built.
struct BuiltTrack {
    std::vector<store::Event> events;
    std::string name;
};

// What is counted for the summary lines.
struct Tally {
    std::uint32_t tracksBeyond = 0;
    std::uint32_t eventsBeyondCount = 0;
    std::uint32_t eventsBeyondTime = 0;
    std::uint32_t banksBeyond = 0;
    std::uint32_t clampedDurations = 0;
};

// Every system-exclusive message gets a bank; identical messages share one. Keyed by the
// message's bytes held as a string.
struct BankTable {
    std::map<std::string, int> banks;
    // Points at the keys inside banks, which stay put as the map grows. A copy of the table would
    // still point into the map it was copied from.
    std::vector<const std::string*> order;  // by bank number
};

bool isChannelEvent(const SmfEvent& e) {
    return e.status >= 0x80 && e.status < 0xF0;
}

bool isMetaOnly(const SmfTrack& track) {
    // Also true for a track without events, so an empty first track of a type 1 file makes no song
    // track.
    return std::all_of(track.events.begin(), track.events.end(),
                       [](const SmfEvent& e) { return e.status == 0xFF; });
}

// Type 0 splits by channel (exclusive messages go with the lowest channel used); type 1
// keeps the file's tracks, a first track of meta events only being the conductor.
std::vector<TrackSource> trackSources(const SmfFile& file) {
    std::vector<TrackSource> sources;
    if (file.format == 0) {
        std::vector<const SmfEvent*> all;
        std::uint64_t end = 0;
        for (const SmfTrack& t : file.tracks) {
            for (const SmfEvent& e : t.events) all.push_back(&e);
            end = std::max(end, t.endTime);
        }
        // Stable, so events at the same time keep their file order; a controller written ahead of
        // a note stays ahead of it.
        std::stable_sort(all.begin(), all.end(),
                         [](const SmfEvent* a, const SmfEvent* b) { return a->time < b->time; });
        std::array<int, 16> slot{};
        slot.fill(-1);
        // Two passes: used channels are marked with 0 first, then numbered in channel order,
        // whatever order they appear in. If status nibble 9 sounds first and nibble 2 later,
        // nibble 2 still gets source 0 and nibble 9 source 1. Unused channels stay at -1.
        for (const SmfEvent* e : all)
            if (isChannelEvent(*e)) slot[e->status & 0x0F] = 0;
        for (int& s : slot)
            if (s == 0) {
                s = static_cast<int>(sources.size());
                sources.push_back({{}, end});
            }
        auto firstUsed = std::find_if(slot.begin(), slot.end(), [](int s) { return s >= 0; });
        for (const SmfEvent* e : all) {
            if (isChannelEvent(*e)) {
                sources[static_cast<std::size_t>(slot[e->status & 0x0F])].events.push_back(e);
            } else if (e->status != 0xFF || e->metaType == kMetaTrackName) {
                // No channel is used at all: the first exclusive message or track name creates the
                // single source. Slot 0 serves as its entry, so later ones find it through
                // firstUsed.
                if (firstUsed == slot.end()) {
                    sources.push_back({{}, end});
                    firstUsed = slot.begin();
                    *firstUsed = 0;
                }
                sources[static_cast<std::size_t>(*firstUsed)].events.push_back(e);
            }
        }
        return sources;
    }
    for (std::size_t i = 0; i < file.tracks.size(); ++i) {
        const SmfTrack& t = file.tracks[i];
        if (i == 0 && isMetaOnly(t)) continue;
        TrackSource source{{}, t.endTime};
        for (const SmfEvent& e : t.events) source.events.push_back(&e);
        sources.push_back(std::move(source));
    }
    return sources;
}

void collectMaps(const SmfFile& file, SmfSongMaps& maps) {
    std::vector<const SmfEvent*> metas;
    for (const SmfTrack& t : file.tracks)
        for (const SmfEvent& e : t.events)
            if (e.status == 0xFF) metas.push_back(&e);
    // Tempo and meter changes may stand in any track, so they are merged into one time order
    // before they go to the maps.
    std::stable_sort(metas.begin(), metas.end(),
                     [](const SmfEvent* a, const SmfEvent* b) { return a->time < b->time; });
    const bool smpte = isSmpteDivision(file.division);
    for (const SmfEvent* e : metas) {
        const std::uint64_t tick = songTickOf(e->time, file.division);
        const auto t = static_cast<std::uint32_t>(std::min<std::uint64_t>(tick, 0xFFFFFFFF));
        const auto& d = e->data;
        // With an SMPTE division the file's times are already real time. songTickOf converts them
        // at a fixed tempo of 120, so tempo events must not change the speed again.
        if (e->metaType == kMetaTempo && d.size() >= 3 && !smpte)
            addSmfTempo(maps, t, static_cast<std::uint32_t>(d[0] << 16 | d[1] << 8 | d[2]));
        else if (e->metaType == kMetaTimeSignature && d.size() >= 2)
            addSmfMeter(maps, t, d[0], d[1]);
        else if (e->metaType == kMetaKeySignature && d.size() >= 2)
            addSmfKey(maps, static_cast<std::int8_t>(d[0]), d[1] != 0);
        else if (e->metaType == kMetaMarker && t <= store::kMaxEventTime)
            maps.markers.push_back({t, std::string(d.begin(), d.end())});
    }
}

// The bank a complete message goes to; -1 when all 64 are taken or it cannot be one.
int bankFor(BankTable& table, const std::vector<std::uint8_t>& message, Tally& tally) {
    const std::string key(message.begin(), message.end());
    // Looked up before the limit is tested, so a repeat of a stored message still finds its bank
    // when the table is full.
    if (auto found = table.banks.find(key); found != table.banks.end()) return found->second;
    if (table.order.size() >= sysx::kBankCount || message.size() > 0xFFFF) {
        ++tally.banksBeyond;
        return -1;
    }
    auto [it, added] = table.banks.emplace(key, static_cast<int>(table.order.size()));
    table.order.push_back(&it->first);
    return it->second;
}

// Builds one track's events: notes paired first in, first out per channel and key; a note
// still sounding at the track's end lasts to it.
BuiltTrack buildTrack(const TrackSource& source, std::uint16_t division, BankTable& banks,
                      Tally& tally) {
    BuiltTrack built;
    // Runs parallel to built.events, one entry per event; add is the only place that extends
    // either.
    std::vector<std::uint64_t> times;  // song ticks, before the 24-bit cut
    // Holds indexes rather than pointers, because built.events reallocates as it grows.
    std::unordered_map<int, std::deque<std::size_t>> sounding;
    std::vector<std::uint8_t> openExclusive;
    auto add = [&](std::uint64_t tick, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
        store::Event ev;
        ev.status = status;
        ev.data1 = d1;
        ev.data2 = d2;
        built.events.push_back(ev);
        times.push_back(tick);
    };
    auto close = [&](std::size_t index, std::uint64_t end) {
        // Unsigned, so end must not lie before the note's start. Sources are in time order, and
        // the closing pass at the track's end takes the larger of the two.
        std::uint64_t length = end - times[index];
        if (length > kMaxDuration) {
            length = kMaxDuration;
            ++tally.clampedDurations;
        }
        built.events[index].duration = static_cast<std::uint16_t>(length);
    };
    auto finishExclusive = [&](std::uint64_t tick) {
        // A message is complete only when its last byte is F7. Until then it stays open, so that
        // later F7 events can add their bytes.
        if (openExclusive.empty() || openExclusive.back() != 0xF7) return;
        const int bank = bankFor(banks, openExclusive, tally);
        if (bank >= 0) add(tick, 0xF0, static_cast<std::uint8_t>(bank), 0);
        openExclusive.clear();
    };
    for (const SmfEvent* e : source.events) {
        const std::uint64_t tick = songTickOf(e->time, division);
        const int kind = e->status >> 4;
        const bool isOff = kind == 0x8 || (kind == 0x9 && e->data2 == 0);
        if (isOff) {
            // Channel and key make one number: nibble 9 and key 36 give 9 << 7 | 36 = 1188. The
            // parser lets no data byte above 127 through, so two pairs cannot collide.
            auto& queue = sounding[(e->status & 0x0F) << 7 | e->data1];
            if (!queue.empty()) {
                // A note-off makes no event of its own; it sets the length of the oldest open note
                // on that key. Note-ons at 0 and 10 with note-offs at 20 and 30 give two notes of
                // length 20. A note-off with nothing open is ignored.
                close(queue.front(), tick);
                queue.pop_front();
            }
        } else if (kind == 0x9) {
            // The size before add is the index the new event will get, so this must come first.
            sounding[(e->status & 0x0F) << 7 | e->data1].push_back(built.events.size());
            add(tick, e->status, e->data1, e->data2);
        } else if (isChannelEvent(*e)) {
            add(tick, e->status, e->data1, e->data2);
        } else if (e->status == 0xF0) {
            // A new F0 drops a message that was never finished. The parser strips the lead byte,
            // so it is put back here and the bank holds the message from F0 to F7.
            openExclusive.assign(1, 0xF0);
            openExclusive.insert(openExclusive.end(), e->data.begin(), e->data.end());
            finishExclusive(tick);
        } else if (e->status == 0xF7 && !openExclusive.empty()) {
            openExclusive.insert(openExclusive.end(), e->data.begin(), e->data.end());
            finishExclusive(tick);
        } else if (e->status == 0xFF && e->metaType == kMetaTrackName && built.name.empty()) {
            // As long as a work file keeps a name.
            const std::size_t length = std::min(e->data.size(), kMaxTextRead);
            built.name.assign(e->data.begin(),
                              e->data.begin() + static_cast<std::ptrdiff_t>(length));
        }
    }
    const std::uint64_t end = songTickOf(source.endTime, division);
    // Has to run before the filter below, since the queued indexes refer to the unfiltered list.
    for (auto& [key, queue] : sounding)
        for (std::size_t index : queue) close(index, std::max(end, times[index]));
    // What the song cannot hold: times past 24 bits, events past 65,535.
    std::vector<store::Event> kept;
    for (std::size_t i = 0; i < built.events.size(); ++i) {
        // Tested before the count, so an event that breaks both limits is counted once, as too
        // late. After this test the cast to 32 bits below loses nothing.
        if (times[i] > store::kMaxEventTime) {
            ++tally.eventsBeyondTime;
            continue;
        }
        if (kept.size() >= store::kMaxEventCount) {
            ++tally.eventsBeyondCount;
            continue;
        }
        built.events[i].time = static_cast<std::uint32_t>(times[i]);
        kept.push_back(built.events[i]);
    }
    built.events = std::move(kept);
    return built;
}

std::string countLine(std::uint32_t n, const std::string& what) {
    return std::to_string(n) + " " + what;
}

void addNotices(SmfImport& import, const SmfFile& file, const Tally& tally,
                const SmfSongMaps& maps) {
    auto note = [&](std::uint32_t n, const std::string& what) {
        if (n > 0) import.notices.push_back(countLine(n, what));
    };
    if (file.isDamaged)
        import.notices.push_back("The file is damaged or cut short: read as far as it is whole");
    note(tally.tracksBeyond, "tracks beyond 256 were left out");
    note(tally.eventsBeyondCount, "events beyond 65,535 in a track were left out");
    note(tally.eventsBeyondTime, "events after tick 16,777,215 were left out");
    note(maps.dropped, "tempo or meter changes after tick 16,777,215 were left out");
    note(tally.banksBeyond, "system-exclusive messages beyond 64 banks were left out");
    note(tally.clampedDurations, "note lengths over 65,535 ticks were cut to 65,535");
    note(maps.tempoClamps, "tempos outside 8-250 were brought into that range");
    note(maps.meterMoves, "meter changes inside a measure were moved to the next bar line");
}

bool installTracks(const std::vector<BuiltTrack>& tracks, SmfImport& import) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const int number = static_cast<int>(i);
        store::Track& track = store::trackTable.tracks[i];
        const auto& events = tracks[i].events;
        if (!events.empty()) {
            // Empty tracks skip this block: they get a name but no event list, and their flags
            // stay as they were.
            store::Event* at =
                store::allocateEventList(track.events, static_cast<std::uint32_t>(events.size()));
            if (at == nullptr) return false;
            std::copy(events.begin(), events.end(), at);
            track.flags = 0;  // a track with events plays
            // Each 9n event here is a real note, because buildTrack treats velocity 0 as a
            // note-off.
            for (const store::Event& e : events) import.notes += (e.status >> 4) == 0x9;
        }
        if (!store::setTrackName(number, tracks[i].name)) return false;
    }
    import.tracks = static_cast<int>(tracks.size());
    return true;
}

bool installBanks(const BankTable& table) {
    // The position in order is the bank number that buildTrack stored in data1 of the F0 events,
    // so the banks must go in under these same numbers.
    for (std::size_t i = 0; i < table.order.size(); ++i)
        if (!sysx::setBankData(static_cast<int>(i), std::span(reinterpret_cast<const std::uint8_t*>(
                                                                  table.order[i]->data()),
                                                              table.order[i]->size())))
            return false;
    return true;
}

}  // namespace

bool isSmpteDivision(std::uint16_t division) {
    return (division & 0x8000) != 0;
}

std::uint32_t smpteFrameRate(std::uint16_t division) {
    // The high byte is the negated frame rate in two's complement: E7 is -25, giving 25 frames per
    // second. A rate that is not listed gives 0, which makes parseSmf refuse the file.
    const int rate = -static_cast<std::int8_t>(division >> 8);
    if (rate == 24 || rate == 25 || rate == 30) return static_cast<std::uint32_t>(rate);
    return rate == 29 ? 30 : 0;  // drop-frame counts as 30
}

std::uint32_t smfTicksPerSecondOrQuarter(std::uint16_t division) {
    if (!isSmpteDivision(division)) return division;
    // The low byte counts ticks per frame: E728 means 25 frames of 40 ticks, 1000 per second.
    return smpteFrameRate(division) * (division & 0xFFu);
}

std::uint64_t songTickOf(std::uint64_t fileTime, std::uint16_t division) {
    const std::uint64_t per = smfTicksPerSecondOrQuarter(division);
    if (per == 0) return 0;
    // At tempo 120 a second is two quarters: 240 song ticks.
    const std::uint64_t songPer = isSmpteDivision(division) ? 2 * time::kTimebase : time::kTimebase;
    // The cap keeps the product below inside 64 bits. It does not bring a late event back into
    // range: even at the largest division, 32767, a capped time gives about 4 billion ticks, far
    // past the 24-bit limit.
    const std::uint64_t capped = std::min<std::uint64_t>(fileTime, 1ull << 40);
    // Adding half the divisor rounds to the nearest tick, halves upward: time 50 at division 480
    // is (6000 + 240) / 480 = 13, where the exact value is 12.5.
    return (capped * songPer + per / 2) / per;
}

SmfImport buildSongFromSmf(const SmfFile& file) {
    SmfImport import;
    Tally tally;
    BankTable banks;
    SmfSongMaps maps = defaultSmfMaps();
    collectMaps(file, maps);
    std::vector<TrackSource> sources = trackSources(file);
    if (sources.size() > static_cast<std::size_t>(store::kTrackCount)) {
        tally.tracksBeyond = static_cast<std::uint32_t>(sources.size()) - store::kTrackCount;
        // Cut before the tracks are built, so those left out take no banks and add nothing to the
        // other counts.
        sources.resize(store::kTrackCount);
    }
    std::vector<BuiltTrack> built;
    for (const TrackSource& source : sources)
        built.push_back(buildTrack(source, file.division, banks, tally));
    // Events the parser skipped at its own limit are reported together with those over the song's
    // limit.
    for (const SmfTrack& t : file.tracks) tally.eventsBeyondCount += t.skippedEvents;
    // From here on the old song is gone. Everything that only needs the file has been done above.
    clearSong();
    if (isSmpteDivision(file.division)) time::setFrameRate(smpteFrameRate(file.division));
    // Stops at the first failure. A song may then be half installed, which is why the branch below
    // clears it again.
    bool ok = installTracks(built, import) && installBanks(banks);
    finishLoadedSong();
    ok = ok && installSmfMaps(maps, store::songEnd());
    if (!ok) {
        clearSong();
        finishLoadedSong();
        // A fresh result instead of import, which may already hold notes counted before the
        // failure.
        return {false, kCannotImport, "Not enough memory", {}, 0, 0};
    }
    finishLoadedSong();
    import.imported = true;
    addNotices(import, file, tally, maps);
    return import;
}

}  // namespace tram::workfile
