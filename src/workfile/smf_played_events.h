// What one track sends when the song plays from its start, as the playback engine sends
// it: the track's time offset, Key+, Vel+ and forced channel applied, a looping track
// unrolled pass by pass while a pass starts before the song end, each note followed by its
// note-off (9n kk 00) at its end. For the MIDI file writer; reads the song only.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "store/event_list.h"

namespace tram::workfile {

struct PlayedMessage {
    store::Tick tick = 0;
    std::uint8_t length = 0;              // 0: a system-exclusive bank (bank below)
    std::array<std::uint8_t, 3> bytes{};  // a channel message
    int bank = -1;
};

// In the order they are sent; at one tick note-offs go before the other messages. Muted and
// archived tracks send nothing.
std::vector<PlayedMessage> playedMessages(int track);

// Whether the track would send anything: it has events and is neither muted nor archived.
bool isPlayedTrack(int track);

}  // namespace tram::workfile
