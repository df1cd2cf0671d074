/*
 * Walks the events of several tracks as one time-ordered sequence without copying or merging them.
 * Each stream keeps a track and the index of its next event; everything before that index lies
 * before the cursor. The cursor's event is the earliest of those next events, with ties going to
 * the lower track, and stepping moves one stream's index and picks again. buildStreams sets this
 * up, and the other functions keep the tie order, so that forward and backward steps retrace each
 * other. Past the last event the cursor rests on EndAll, a state of its own.
 */
#include "views/event_streams.h"

#include "platform/state_reset.h"

namespace tram::views {

EventStreamsState eventStreams;

void resetEventStreams() {
    eventStreams = {};
}
TRAM_REGISTER_RESET(100, resetEventStreams);

namespace {

const store::EventList& listOf(const EventStream& s) {
    return store::trackTable.tracks[s.track].events;
}

bool isExhausted(const EventStream& s) {
    // A position equal to the count is valid and means that the whole track lies before the
    // cursor.
    return s.position >= listOf(s).count;
}

store::Tick timeAt(const EventStream& s, std::uint32_t index) {
    // The block address is looked up on each call, because a list's block may move when events are
    // added. The index must be below the count.
    return store::eventAddress(listOf(s))[index].time;
}

// The stream whose next event comes first in merged order (ties: the lowest
// index, i.e. the lowest track), or -1 when all are exhausted.
int firstUnexhausted() {
    int best = -1;
    store::Tick bestTime = 0;
    for (int i = 0; i < eventStreams.count; ++i) {
        const EventStream& s = eventStreams.streams[static_cast<std::size_t>(i)];
        if (isExhausted(s)) continue;
        const store::Tick t = timeAt(s, s.position);
        // Strictly earlier, so the first stream found keeps a tie: with streams 0 and 2 both at
        // 480, stream 0 wins.
        if (best < 0 || t < bestTime) {
            best = i;
            bestTime = t;
        }
    }
    return best;
}

}  // namespace

void buildStreams(store::Tick t) {
    EventStreamsState& e = eventStreams;
    e.count = 0;
    e.current = 0;
    for (int track = 0; track < store::kTrackCount; ++track) {
        const store::Track& tr = store::trackTable.tracks[static_cast<std::size_t>(track)];
        // The current track takes part even when it is not selected. Streams are added in rising
        // track order, which the tie rules rely on.
        if (!store::isSelected(tr) && track != store::currentTrack()) continue;
        const auto position = static_cast<std::uint16_t>(store::findFirstAtOrAfter(tr.events, t));
        e.streams[static_cast<std::size_t>(e.count++)] = {static_cast<std::uint16_t>(track),
                                                          position};
    }
    chooseCurrentStream();
}

void chooseCurrentStream() {
    // When every stream is exhausted, current is left alone, so cursorTrack still has a track to
    // name on EndAll.
    const int first = firstUnexhausted();
    eventStreams.isAtEndAll = first < 0;
    if (first >= 0) eventStreams.current = first;
}

void placeCursorAt(int stream, std::uint32_t index) {
    EventStreamsState& e = eventStreams;
    if (stream < 0 || stream >= e.count) return;
    EventStream& at = e.streams[static_cast<std::size_t>(stream)];
    // There is no event at this index to take a time from, so the other streams keep their
    // positions and the cursor goes to the earliest event left, or to EndAll.
    if (index >= listOf(at).count) {
        at.position = static_cast<std::uint16_t>(index);
        return chooseCurrentStream();
    }
    const store::Tick t = timeAt(at, index);
    for (int i = 0; i < e.count; ++i) {
        EventStream& s = e.streams[static_cast<std::size_t>(i)];
        // Lower tracks' events at t come before the cursor, higher tracks' after it.
        if (i < stream)
            s.position = static_cast<std::uint16_t>(store::findAfterEqual(listOf(s), t));
        if (i > stream)
            s.position = static_cast<std::uint16_t>(store::findFirstAtOrAfter(listOf(s), t));
    }
    // Set from the index and not from the time, so with several events at t in this track the
    // cursor lands on exactly the one asked for.
    at.position = static_cast<std::uint16_t>(index);
    e.current = stream;
    e.isAtEndAll = false;
}

bool stepForward() {
    EventStreamsState& e = eventStreams;
    if (e.count == 0) return false;
    EventStream& current = e.streams[static_cast<std::size_t>(e.current)];
    // On EndAll every stream is exhausted, so nothing is advanced and the call falls through to
    // the false below.
    if (!isExhausted(current)) {
        ++current.position;
        e.isAtEndAll = false;
    }
    const int next = firstUnexhausted();
    if (next >= 0) {
        e.current = next;
        return true;
    }
    // Leaving the last event takes one step, which lands on EndAll and returns true; a further
    // step returns false and changes nothing.
    if (e.isAtEndAll) return false;
    e.isAtEndAll = true;  // current still names the stream that was advanced
    return true;
}

bool stepBack() {
    EventStreamsState& e = eventStreams;
    int best = -1;
    store::Tick bestTime = 0;
    for (int i = 0; i < e.count; ++i) {
        const EventStream& s = e.streams[static_cast<std::size_t>(i)];
        // Nothing lies behind position 0, and subtracting 1 from it would wrap round.
        if (s.position == 0) continue;
        const store::Tick t = timeAt(s, s.position - 1u);
        // The mirror of the forward rule: when streams 0 and 2 both have an event at 480 just
        // behind them, stream 2's came last going forward, so it is the first to be undone.
        if (best < 0 || t >= bestTime) {  // ties: the highest index
            best = i;
            bestTime = t;
        }
    }
    if (best < 0) return false;
    // The event stepped over becomes its stream's next one again, and so the cursor's event.
    --e.streams[static_cast<std::size_t>(best)].position;
    e.current = best;
    e.isAtEndAll = false;
    return true;
}

// The pointer leads into the list's own block, so it must not be kept across anything that may
// move or change that list.
const store::Event* cursorEvent() {
    const EventStreamsState& e = eventStreams;
    if (e.isAtEndAll || e.count == 0) return nullptr;
    const EventStream& s = e.streams[static_cast<std::size_t>(e.current)];
    if (isExhausted(s)) return nullptr;
    return store::eventAddress(listOf(s)) + s.position;
}

int cursorTrack() {
    if (eventStreams.count == 0) return store::currentTrack();
    return eventStreams.streams[static_cast<std::size_t>(eventStreams.current)].track;
}

std::uint32_t streamEventTotal() {
    std::uint32_t total = 0;
    for (int i = 0; i < eventStreams.count; ++i)
        total += listOf(eventStreams.streams[static_cast<std::size_t>(i)]).count;
    return total;
}

// Each position counts the events of its track already passed, so the sum is the cursor's index in
// merged order, from 0: positions 3 and 5 give 8. On EndAll it equals streamEventTotal.
std::uint32_t cursorOrdinal() {
    std::uint32_t sum = 0;
    for (int i = 0; i < eventStreams.count; ++i)
        sum += eventStreams.streams[static_cast<std::size_t>(i)].position;
    return sum;
}

std::uint32_t cursorPosition() {
    if (eventStreams.count == 0) return 0;
    return eventStreams.streams[static_cast<std::size_t>(eventStreams.current)].position;
}

// Moves the current stream only, with no range check, no new choice of stream and no change to
// isAtEndAll; the caller must pass an index that keeps the merged order.
void setCursorPosition(std::uint32_t position) {
    if (eventStreams.count == 0) return;
    eventStreams.streams[static_cast<std::size_t>(eventStreams.current)].position =
        static_cast<std::uint16_t>(position);
}

}  // namespace tram::views
