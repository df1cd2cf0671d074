// The Event view's merged walk over the events of several tracks: one stream
// per taking-part track (ascending track order) with the index of its next
// event. Merged order: time, then track, then list order. The cursor's event is
// the current stream's event at its position; when every stream is exhausted
// the cursor is on the EndAll row. Reads the track table only; no screen.
#pragma once
#include <array>
#include <cstdint>

#include "store/event_list.h"
#include "store/track_table.h"

namespace tram::views {

struct EventStream {
    std::uint16_t track = 0;     // 0-255
    std::uint16_t position = 0;  // index of the stream's next event; count when exhausted
};

struct EventStreamsState {
    std::array<EventStream, store::kTrackCount> streams{};
    int count = 0;    // streams in use
    int current = 0;  // index into streams of the cursor's stream
    bool isAtEndAll = false;
};

extern EventStreamsState eventStreams;
void resetEventStreams();

// Every selected track and the current track, each positioned at its first event at or
// after t; the cursor on the first of those in merged order, or on EndAll.
void buildStreams(store::Tick t);
// Chooses the cursor afresh over the positions as they stand (after an insert or a delete).
void chooseCurrentStream();
// Puts the cursor on event `index` of stream `stream`, every other stream where the
// merged order puts it (used when an event moved inside its list).
void placeCursorAt(int stream, std::uint32_t index);

// False when there is nowhere to go (forward: already on EndAll; back: at the first event).
bool stepForward();
bool stepBack();

// The cursor's event, or null on the EndAll row. Valid until the next allocation.
const store::Event* cursorEvent();
int cursorTrack();  // the current stream's track
// Events of all streams, and the cursor's ordinal among them (EndAll: the total).
std::uint32_t streamEventTotal();
std::uint32_t cursorOrdinal();
// The current stream's index into its track's list.
std::uint32_t cursorPosition();
void setCursorPosition(std::uint32_t position);

}  // namespace tram::views
