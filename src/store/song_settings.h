// Song settings that travel in the work file but belong to screens and engines
// that take them over later: the realtime settings, the metronome, punch-in,
// the channel-to-track table, the record filter and the auto-save interval.
// They are held here as plain bytes, exactly as a file gave them, so that
// reading and writing carry them unchanged; whoever uses a value checks its
// range (see the helpers). The work-file reader and writer fill and read the
// record; the interface learns the values only from the resync after a load or
// New. Markers, tempo offsets, auto-shuttle and key signature have owners of
// their own and are not repeated here.
#pragma once
#include <array>
#include <cstdint>

#include "mpu/mpu_service.h"
#include "store/event_list.h"

namespace tram::store {

inline constexpr std::uint16_t kMaxLocateDelay = 1000;  // timer ticks

struct SongSettingsState {
    std::uint8_t clockSource = 0;      // 0 internal, 1 MIDI, 2 FSK
    std::uint8_t autoSaveMinutes = 0;  // 0 = off
    std::uint16_t locateDelay = 0;     // timer ticks, as read; see locateDelayTicks()
    std::uint8_t zeroControllers = 0;
    std::uint8_t sendSongPosition = 1;
    std::uint8_t sendContinues = 1;
    std::uint8_t searchBack = 0;  // patch/controller search-back
    std::uint8_t metronomePlayback = 0;
    std::uint8_t metronomeRecording = 1;
    std::uint8_t metronomeAccents = 0;
    std::uint8_t countIn = 1;               // measures, 0-16
    std::uint16_t recordChannels = 0xFFFF;  // bit i = record on channel i + 1
    std::uint8_t midiThru = 1;
    std::uint8_t recordFilter = mpu::kDefaultRecordFilter;  // bit k lets status 8 + k through
    std::uint8_t useChannelTable = 0;
    std::array<std::uint8_t, 16> channelTable{0, 1, 2,  3,  4,  5,  6,  7,
                                              8, 9, 10, 11, 12, 13, 14, 15};  // tracks
    std::uint8_t punchEnabled = 0;
    Tick punchIn = 0;
    Tick punchOut = 0;
};

extern SongSettingsState songSettings;
void resetSongSettings();  // the values of a new song

// The locate delay in force: a stored value above kMaxLocateDelay acts as it.
std::uint16_t locateDelayTicks();

}  // namespace tram::store
