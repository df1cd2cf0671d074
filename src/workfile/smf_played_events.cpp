/*
 * Works out the messages of one track in sending order. playedMessages walks the stored events
 * once per pass, gives each its tick and hands it to playEvent, which applies the track's channel,
 * key and velocity settings. A note-off is appended right behind its note, ahead of its time, so
 * the list is in order only after the final sort.
 */
#include "workfile/smf_played_events.h"

#include <algorithm>

#include "store/track_table.h"
#include "time/meter_map.h"

namespace tram::workfile {

namespace {

std::uint8_t shiftedKey(std::uint8_t key, int keyPlus) {
    const int k = key + keyPlus;
    if (k < 0) return static_cast<std::uint8_t>(key % 12);
    // Drops by whole octaves into 108-119, so the pitch class stays: 130 becomes 130 % 12 + 108 =
    // 118.
    if (k > 127) return static_cast<std::uint8_t>(k % 12 + 108);
    return static_cast<std::uint8_t>(k);
}

struct Timed {
    PlayedMessage message;
    bool isNoteOff = false;
};

// One event as played at tick c; a note adds its note-off.
void playEvent(const store::Track& track, const store::Event& e, store::Tick c,
               std::vector<Timed>& out) {
    const unsigned kind = e.status >> 4;
    if (e.status == 0xF0) {
        PlayedMessage m;
        m.tick = c;
        m.bank = e.data1;
        out.push_back({m, false});
        return;
    }
    if (kind < 0x8 || kind == 0xF) return;  // plays as nothing
    std::uint8_t channel = e.status & 0x0F;
    if (track.channel >= 0 && track.channel <= 15)
        channel = static_cast<std::uint8_t>(track.channel);
    std::uint8_t d1 = e.data1 & 0x7F;
    std::uint8_t d2 = e.data2 & 0x7F;
    PlayedMessage m;
    m.tick = c;
    if (kind == 0x8 || kind == 0x9) {
        d1 = shiftedKey(d1, track.keyPlus);
        // The floor is 1 because a 9n message with velocity 0 is a note-off: 20 with a velPlus of
        // -30 plays at 1.
        d2 = static_cast<std::uint8_t>(std::clamp(d2 + track.velPlus, 1, 127));
        m.length = 3;
        m.bytes = {static_cast<std::uint8_t>(0x90 | channel), d1, d2};
        out.push_back({m, false});
        PlayedMessage off = m;
        // A length of 0 still lasts one tick; otherwise the sort would put the note-off before its
        // own note.
        off.tick = c + std::max<store::Tick>(e.duration, 1);
        off.bytes[2] = 0;
        out.push_back({off, true});
        return;
    }
    m.length = kind == 0xC || kind == 0xD ? 2 : 3;
    m.bytes = {static_cast<std::uint8_t>(kind << 4 | channel), d1, d2};
    out.push_back({m, false});
}

}  // namespace

bool isPlayedTrack(int track) {
    const store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(track)];
    return t.events.count > 0 && !store::isMuted(t) && !store::isArchived(t);
}

std::vector<PlayedMessage> playedMessages(int track) {
    std::vector<Timed> timed;
    if (!isPlayedTrack(track)) return {};
    const store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(track)];
    const store::Event* events = store::eventAddress(t.events);
    const store::Tick songEnd = store::computeSongEnd();
    store::Tick loopLength = 0;
    // isPlayedTrack has ruled out an empty list, so count - 1 is a valid index. A track that is
    // not looped keeps 0, which ends the loop below after one pass.
    if (store::isLooped(t)) loopLength = time::nextMeasure(events[t.events.count - 1].time);
    std::int64_t last = 0;
    for (std::int64_t base = 0;; base += loopLength) {
        for (std::uint32_t i = 0; i < t.events.count; ++i) {
            std::int64_t at = std::int64_t{events[i].time} + base + t.offset;
            // A start at 0 skips what would sound before it; later passes cannot go back.
            if (at < 0 && base == 0) continue;
            at = std::clamp<std::int64_t>(at, last, UINT32_MAX);
            last = at;
            playEvent(t, events[i], static_cast<store::Tick>(at), timed);
        }
        if (loopLength == 0 || base + loopLength >= songEnd) break;
    }
    // Stable, so other messages at one tick keep their stored order. With note-offs first, a key
    // struck again at the tick where its earlier note ends is not silenced at once.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
        if (a.message.tick != b.message.tick) return a.message.tick < b.message.tick;
        return a.isNoteOff && !b.isNoteOff;
    });
    std::vector<PlayedMessage> out;
    out.reserve(timed.size());
    for (const Timed& m : timed) out.push_back(m.message);
    return out;
}

}  // namespace tram::workfile
