/*
 * Turns the song into the bytes of a type 1 Standard MIDI File. exportSmf first builds the
 * conductor track from the maps, key and region slots, then one TrackChunk for each track that
 * plays, and puts the file header in front once the tracks are counted. A TrackChunk takes
 * absolute ticks and keeps the last tick and running status between calls, so its messages must be
 * added in tick order and appendTo comes last.
 */
#include "workfile/smf_writer.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "store/track_table.h"
#include "sysx/sysx_banks.h"
#include "time/meter_map.h"
#include "time/pitch_names.h"
#include "time/region_memory.h"
#include "time/tempo_map.h"
#include "workfile/smf_played_events.h"
#include "workfile/smf_song_maps.h"

namespace tram::workfile {

namespace {

constexpr std::uint16_t kDivision = time::kTimebase;

// One track chunk being written: delta times from absolute ticks, running status.
class TrackChunk {
  public:
    // Leaves out the status byte when it equals the previous one: 90 3C 40 followed by 90 3E 40 is
    // stored as 90 3C 40, a delta time, then 3E 40. The message must not be empty.
    void channel(store::Tick tick, std::span<const std::uint8_t> message) {
        delta(tick);
        if (message[0] != runningStatus_) bytes_.push_back(message[0]);
        runningStatus_ = message[0];
        bytes_.insert(bytes_.end(), message.begin() + 1, message.end());
    }
    void meta(store::Tick tick, std::uint8_t type, std::span<const std::uint8_t> data) {
        delta(tick);
        bytes_.push_back(0xFF);
        bytes_.push_back(type);
        quantity(static_cast<std::uint32_t>(data.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        // Meta events and system exclusive cancel running status in a MIDI file. Zero is no status
        // byte, so the next channel message writes its status in full.
        runningStatus_ = 0;
    }
    void meta(store::Tick tick, std::uint8_t type, std::string_view text) {
        meta(tick, type,
             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    // One complete F0 ... F7 message.
    void exclusive(store::Tick tick, std::span<const std::uint8_t> message) {
        delta(tick);
        bytes_.push_back(0xF0);
        // The length counts what follows F0, with the closing F7 included: F0 7E 7F 09 01 F7 is
        // stored with length 5.
        quantity(static_cast<std::uint32_t>(message.size() - 1));
        bytes_.insert(bytes_.end(), message.begin() + 1, message.end());
        runningStatus_ = 0;
    }
    // Adds the end-of-track event at the tick of the last message, so with delta 0, before the
    // size is taken. It changes the chunk, so call it once, after all messages.
    void appendTo(std::vector<std::uint8_t>& file) {
        meta(last_, 0x2F, std::span<const std::uint8_t>());
        const std::uint8_t header[] = {'M', 'T', 'r', 'k'};
        file.insert(file.end(), std::begin(header), std::end(header));
        appendBigEndian(file, static_cast<std::uint32_t>(bytes_.size()), 4);
        file.insert(file.end(), bytes_.begin(), bytes_.end());
    }
    static void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

  private:
    void delta(store::Tick tick) {
        // Ticks are unsigned, so a tick before the last one would wrap to a huge delta; callers
        // keep ticks from falling.
        quantity(tick - last_);
        last_ = tick;
    }
    // Writes a MIDI variable-length quantity: 7 bits per byte, highest group first, the top bit
    // set on all but the last byte. The groups are gathered lowest first and sent backwards; 480
    // gives groups 60 and 03 and is written as 83 60. Five groups hold any 32-bit value, and 0
    // still writes one byte.
    void quantity(std::uint32_t v) {
        std::uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
            v >>= 7;
        } while (v != 0);
        while (n-- > 0) bytes_.push_back(static_cast<std::uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
    }
    std::vector<std::uint8_t> bytes_;
    std::uint8_t runningStatus_ = 0;
    store::Tick last_ = 0;
};

// Meter and tempo changes in tick order (meter first at one tick), the key at 0, then the
// named slots of region memory as markers at their From.
TrackChunk conductorTrack() {
    // One entry of any of the three sources: order is 0 for meter, 1 for tempo and 2 for a region
    // slot, and also says which table index points into.
    struct Item {
        store::Tick tick;
        int order;
        std::size_t index;
    };
    std::vector<Item> items;
    for (std::size_t i = 0; i < time::meterCount(); ++i)
        items.push_back({time::meterEntry(i).startTick, 0, i});
    for (std::size_t i = 0; i < time::tempoCount(); ++i)
        items.push_back({time::tempoEntry(i).startTick, 1, i});
    for (int slot = 0; slot < time::kRegionSlotCount; ++slot)
        if (!time::regionName(slot).empty())
            items.push_back({time::regionMemory.slots[static_cast<std::size_t>(slot)].from, 2,
                             static_cast<std::size_t>(slot)});
    // Slots lie in slot order, not time order, and delta times need rising ticks. The sort is
    // stable, so markers at one tick stay in slot order.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    TrackChunk chunk;
    // The sharps go out as a signed byte, so 3 flats become FD. The second byte 0 says major, as
    // the song's key is a tonic without a mode.
    const std::uint8_t key[] = {static_cast<std::uint8_t>(sharpsOfTonic(time::keySignature.tonic)),
                                0};
    chunk.meta(0, 0x59, key);
    for (const Item& item : items) {
        if (item.order == 0) {
            const time::MeterEntry m = time::meterEntry(item.index);
            // The third byte is MIDI clocks per metronome click, 24 to a quarter note: 120 ticks
            // per beat / 5 = 24. The last is the number of 32nd notes in a quarter.
            const std::uint8_t data[] = {m.numerator, m.denominatorExponent,
                                         static_cast<std::uint8_t>(m.ticksPerBeat / 5), 8};
            chunk.meta(item.tick, 0x58, data);
        } else if (item.order == 1) {
            // Tempo 120 gives 500000, written as 07 A1 20. The division rounds down, but tempo 130
            // gives 461538, which addSmfTempo rounds back to 130.
            const std::uint32_t micros = 60'000'000u / time::tempoEntry(item.index).tempo;
            const std::uint8_t data[] = {static_cast<std::uint8_t>(micros >> 16),
                                         static_cast<std::uint8_t>(micros >> 8),
                                         static_cast<std::uint8_t>(micros)};
            chunk.meta(item.tick, 0x51, data);
        } else {
            chunk.meta(item.tick, 0x06,
                       std::string(time::regionName(static_cast<int>(item.index))));
        }
    }
    return chunk;
}

// A bank's bytes as the messages it holds; what does not start with F0 is not sent.
void writeBank(TrackChunk& chunk, store::Tick tick, int bank) {
    if (bank < 0 || bank >= sysx::kBankCount) return;
    const std::span<const std::uint8_t> data = sysx::bankData(bank);
    std::vector<std::uint8_t> copy(data.begin(), data.end());  // the heap may move
    std::size_t at = 0;
    while (at < copy.size() && copy[at] == 0xF0) {
        auto end = std::find(copy.begin() + static_cast<std::ptrdiff_t>(at), copy.end(), 0xF7);
        // A message without its F7 ends the bank here; the complete ones before it are already
        // written.
        if (end == copy.end()) return;
        const auto stop = static_cast<std::size_t>(end - copy.begin()) + 1;
        chunk.exclusive(tick, std::span(copy).subspan(at, stop - at));
        at = stop;
    }
}

}  // namespace

SmfExport exportSmf() {
    SmfExport out;
    std::vector<std::uint8_t> tracks;
    // The tracks are built apart from the file because the header in front of them holds their
    // number.
    conductorTrack().appendTo(tracks);
    for (int t = 0; t < store::kTrackCount; ++t) {
        const store::Track& track = store::trackTable.tracks[static_cast<std::size_t>(t)];
        // Empty tracks are passed over before the played check, so leftOut counts only tracks that
        // hold events.
        if (track.events.count == 0) continue;
        if (!isPlayedTrack(t)) {
            ++out.leftOut;
            continue;
        }
        TrackChunk chunk;
        const std::string name(store::nameText(track.name));
        if (!name.empty()) chunk.meta(0, 0x03, name);
        for (const PlayedMessage& m : playedMessages(t)) {
            // Length 0 marks a request to send a bank rather than a channel message.
            if (m.length == 0) {
                writeBank(chunk, m.tick, m.bank);
                continue;
            }
            chunk.channel(m.tick, std::span(m.bytes.data(), m.length));
            // A note-on with velocity 0 is a note-off, so it is not counted.
            out.notes += (m.bytes[0] >> 4) == 0x9 && m.bytes[2] != 0;
        }
        chunk.appendTo(tracks);
        ++out.tracks;
    }
    const std::uint8_t header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    out.bytes.assign(std::begin(header), std::end(header));
    // One more than the song tracks, for the conductor track.
    TrackChunk::appendBigEndian(out.bytes, static_cast<std::uint32_t>(out.tracks + 1), 2);
    TrackChunk::appendBigEndian(out.bytes, kDivision, 2);
    out.bytes.insert(out.bytes.end(), tracks.begin(), tracks.end());
    if (out.leftOut > 0)
        out.notices.push_back(std::to_string(out.leftOut) +
                              " muted or archived tracks were left out");
    return out;
}

}  // namespace tram::workfile
