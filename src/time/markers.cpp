/*
 * Moves the song position and the edit range, and keeps what depends on them in step. A jump
 * through setNow stores Now, marks it moved and sends the meter and tempo in force there, while
 * advanceNow only adds ticks. Setting From or Thru pushes the other marker along when they would
 * cross. takeMarkerDisplayChanges compares the current values with those it recorded at its
 * previous call.
 */
#include "time/markers.h"

#include <atomic>
#include <limits>

#include "mpu/mpu_commands.h"
#include "platform/state_reset.h"
#include "store/track_table.h"
#include "time/meter_map.h"
#include "time/refresh_requests.h"
#include "time/tempo_map.h"

namespace tram::time {

MarkerState markers;

namespace {

constexpr Tick kMaxTick = std::numeric_limits<Tick>::max();

// Now is shared with the delivery thread, which advances it on clock-to-host messages.
std::atomic_ref<Tick> nowRef() {
    // Relaxed order keeps each access to Now whole but orders nothing else, so other data must not
    // rely on Now to be published.
    return std::atomic_ref<Tick>(store::trackTable.now);
}

}  // namespace

void resyncTempoAndMeter() {
    const Tick now = nowTick();
    sendTempoAt(now, true);
    sendMeterAt(now, true);
}

void invalidateSentTempoAndMeter() {
    tempoMap.sentTempo = 255;
    // No valid meter has numerator 0, so the next unforced sendMeterAt finds a difference and
    // sends.
    meterMap.sentNumerator = 0;
    meterMap.sentTicksPerBeat = 0;
}

void resetMarkers() {
    markers = {};
    nowRef().store(0, std::memory_order_relaxed);
    // After an interface reset the driver sends tempo and meter at Now through this hook.
    mpu::setTempoMeterResyncHook(resyncTempoAndMeter);
}
TRAM_REGISTER_RESET(300, resetMarkers);

Tick nowTick() {
    return nowRef().load(std::memory_order_relaxed);
}

void setNow(Tick t) {
    nowRef().store(t, std::memory_order_relaxed);
    markers.moved = true;
    sendMeterAt(t, false);
    sendTempoAt(t, false);
}

void advanceNow(Tick ticks) {
    nowRef().fetch_add(ticks, std::memory_order_relaxed);
}

void setFrom(Tick t) {
    markers.from = t;
    if (markers.from > markers.thru) markers.thru = markers.from;
    requestViewsRedraw();
}

void setThru(Tick t) {
    markers.thru = t;
    if (markers.from > markers.thru) markers.from = markers.thru;
    requestViewsRedraw();
}

bool takeMovedMark() {
    const bool moved = markers.moved;
    markers.moved = false;
    return moved;
}

Tick previousMeasurePosition(Tick t) {
    return previousMeasure(t);
}

Tick nextMeasurePosition(Tick t) {
    // In 4/4, tick 100 gives 479. Tick 479 is already an end, so the search restarts at 480 and
    // gives 959. The largest tick has no successor and gives itself.
    const Tick end = endOfMeasure(t);
    return end != t || t == kMaxTick ? end : endOfMeasure(t + 1);
}

namespace {
void gotoTime(Tick t) {
    setNow(t);
    requestViewsRedraw();
}
}  // namespace

void gotoPreviousMeasure() {
    gotoTime(previousMeasurePosition(nowTick()));
}
void gotoNextMeasure() {
    gotoTime(nextMeasurePosition(nowTick()));
}
void gotoEnd() {
    gotoTime(store::computeSongEnd());
}
void setThruToEnd() {
    setThru(store::computeSongEnd());
}

MarkerDisplayChanges takeMarkerDisplayChanges() {
    // Read once, so the value compared is also the value recorded even if the delivery thread
    // advances Now in between.
    const Tick now = nowTick();
    const bool all = !markers.shownValid;
    const MarkerDisplayChanges changes{all || markers.shownFrom != markers.from,
                                       all || markers.shownNow != now,
                                       all || markers.shownThru != markers.thru};
    markers.shownFrom = markers.from;
    markers.shownNow = now;
    markers.shownThru = markers.thru;
    markers.shownValid = true;
    return changes;
}

void invalidateMarkerDisplays() {
    markers.shownValid = false;
}

}  // namespace tram::time
