/*
 * Changes the chosen events of the selected tracks in place, and writes controller ramps. The
 * transforms hand a small change function to transform, which finds the range in each track, asks
 * isChosen about its events and re-sorts when times may have moved. Results are computed in wider
 * types and clamped before they are narrowed to the event's fields. canSlide walks the same events
 * as slideEvents without changing them, so a caller can ask first. controllerFill works without
 * transform: it removes old controller events, then inserts the new ones one by one.
 */
#include "edit/transforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "store/track_table.h"
#include "time/meter_map.h"

namespace tram::edit {

namespace {

using store::Event;
using store::EventList;
using store::Tick;

constexpr std::uint64_t kMaxDuration = 0xFFFF;

// Says what is chosen when there is no filter. A filter replaces the NotesWithoutFilter default
// and can let other kinds through, while NotesOnly holds on top of a filter.
enum class Choice { Any, NotesWithoutFilter, NotesOnly };

bool isNote(const Event& e) {
    return (e.status >> 4) == 0x9;
}

bool isChosen(const Event& e, const Selection& s, Choice choice) {
    if (choice == Choice::NotesOnly && !isNote(e)) return false;
    if (s.filter != nullptr) return eventPasses(e, *s.filter);
    return choice != Choice::NotesWithoutFilter || isNote(e);
}

Tick saturatedTime(std::int64_t t) {
    return static_cast<Tick>(std::clamp<std::int64_t>(t, 0, store::kMaxEventTime));
}

std::uint16_t saturatedDuration(std::uint64_t d) {
    return static_cast<std::uint16_t>(std::min(d, kMaxDuration));
}

// Runs `change` on every chosen event of each track; with `isResorted` each
// track with a chosen event is stably re-sorted afterwards.
template <typename Change>
TransformResult transform(const Selection& s, Choice choice, bool isResorted, Change&& change) {
    TransformResult r;
    for (std::size_t t = 0; t < store::kTrackCount; ++t) {
        if (!s.tracks.test(t)) continue;
        EventList& list = store::trackTable.tracks[t].events;
        const store::EventRange range = store::listRange(list, s.from, s.thru);
        bool isAny = false;
        for (std::uint32_t i = range.first; i < range.end; ++i) {
            Event& e = range.events[i];
            if (!isChosen(e, s, choice)) continue;
            change(e);
            isAny = true;
        }
        if (!isAny) continue;
        r.isAnyChosen = true;
        // The sort waits until the loop has ended: sorting earlier would shift events under the
        // index, and one could be changed twice or missed.
        if (isResorted) store::stableSortEventList(list);
    }
    return r;
}

// Nearest multiple of r, ties to the later one.
std::uint64_t nearestStart(std::uint64_t t, std::uint64_t r) {
    const std::uint64_t g = t / r * r;
    // With r = 120, time 180 lies 60 from both 120 and 240 and goes to 240; 179 goes to 120.
    return t - g >= g + r - t ? g + r : g;
}

std::uint64_t quantizedDuration(std::uint64_t d, std::uint64_t r) {
    // Rounding a short duration down would give 0, and taking one tick off would wrap. With r =
    // 120, both 100 and 179 give 119, and 180 gives 239.
    if (d < r) return r - 1;
    const std::uint64_t g = d / r * r;
    return (d - g < g + r - d ? g : g + r) - 1;
}

// Semitones to the next step up, indexed by the distance above the tonic; the 1s at 4 and 11 are
// the half steps of the major scale. Keys off the scale move too: 1 goes to 3, and 3 to 5.
constexpr int kScaleSteps[12] = {2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

std::int64_t floorMod12(std::int64_t v) {
    return ((v % 12) + 12) % 12;
}

}  // namespace

TransformResult quantizeEvents(const Selection& s, std::uint16_t resolution, bool startTimes,
                               bool durations) {
    // A resolution of 0 would divide by zero in the rounding, so it counts as 1.
    const std::uint64_t r = std::max<std::uint16_t>(resolution, 1);
    TransformResult result = transform(s, Choice::NotesWithoutFilter, startTimes, [&](Event& e) {
        if (startTimes) e.time = saturatedTime(static_cast<std::int64_t>(nearestStart(e.time, r)));
        if (durations) e.duration = saturatedDuration(quantizedDuration(e.duration, r));
    });
    result.haveTimesChanged = startTimes && result.isAnyChosen;
    return result;
}

TransformResult lengthEvents(const Selection& s, std::uint16_t percent, bool startTimes,
                             bool durations) {
    const double f = percent / 100.0;
    TransformResult result = transform(s, Choice::Any, startTimes, [&](Event& e) {
        if (startTimes) {
            const double moved = std::floor(static_cast<double>(e.time - s.from) * f + 0.5);
            e.time = saturatedTime(static_cast<std::int64_t>(s.from) +
                                   static_cast<std::int64_t>(std::min(moved, 3.0e7)));
        }
        if (durations && isNote(e))
            e.duration = saturatedDuration(
                static_cast<std::uint64_t>(std::min(std::floor(e.duration * f + 0.5), 1.0e6)));
    });
    result.haveTimesChanged = startTimes && result.isAnyChosen;
    return result;
}

std::int64_t slideTicks(Tick from, std::int16_t amount, bool isMeasures) {
    // With from at tick 100, an amount of -240 is cut to -100, so from itself lands on tick 0.
    if (!isMeasures) return std::max<std::int64_t>(amount, -static_cast<std::int64_t>(from));
    const time::MbtTime at = time::tickToMbt(from);
    const std::int64_t measure = std::max<std::int64_t>(std::int64_t{at.measure} + amount, 1);
    const Tick target = time::mbtToTick(
        {static_cast<std::uint32_t>(std::min<std::int64_t>(measure, 0xFFFFFF)), at.beat, at.tick});
    return static_cast<std::int64_t>(target) - from;
}

// slideEvents clamps instead of failing, so events pushed past either end would pile up there and
// lose their spacing. The choice must match the one in slideEvents, or the answer covers other
// events.
bool canSlide(const Selection& s, std::int64_t shift) {
    for (std::size_t t = 0; t < store::kTrackCount; ++t) {
        if (!s.tracks.test(t)) continue;
        const store::EventRange range =
            store::listRange(store::trackTable.tracks[t].events, s.from, s.thru);
        for (std::uint32_t i = range.first; i < range.end; ++i) {
            const Event& e = range.events[i];
            const std::int64_t moved = std::int64_t{e.time} + shift;
            if (isChosen(e, s, Choice::Any) && (moved > store::kMaxEventTime || moved < 0))
                return false;
        }
    }
    return true;
}

TransformResult slideEvents(const Selection& s, std::int64_t shift) {
    TransformResult result = transform(s, Choice::Any, true, [&](Event& e) {
        e.time = saturatedTime(std::int64_t{e.time} + shift);
    });
    result.haveTimesChanged = result.isAnyChosen && shift != 0;
    return result;
}

TransformResult retrogradeEvents(const Selection& s) {
    TransformResult result = transform(s, Choice::Any, true, [&](Event& e) {
        // The range mirrors onto itself: with from 100 and thru 500, time 180 becomes 420.
        e.time = saturatedTime(std::int64_t{s.from} + s.thru - e.time);
    });
    result.haveTimesChanged = result.isAnyChosen;
    return result;
}

int transposedKey(int key, int amount, bool isHarmonic, int tonic) {
    std::int64_t k = key;
    if (!isHarmonic) {
        k += amount;
    } else {
        const std::int64_t below = amount < 0 ? 1 : 0;
        for (int n = 0; n < std::abs(amount); ++n) {
            // Going down, the table is read one semitone lower to find the gap below the key: from
            // 5 above the tonic, entry 4 gives a step of 1 down to 4.
            const auto i = static_cast<std::size_t>(floorMod12(floorMod12(k) - below - tonic));
            k += amount > 0 ? kScaleSteps[i] : -kScaleSteps[i];
        }
    }
    if (k >= 0 && k <= 127) return static_cast<int>(k);
    // Key 3 moved by -5 goes back to 3; above the top, a result of 130 becomes 10 + 108 = 118.
    if (k < 0) return key % 12;
    return static_cast<int>(floorMod12(k) + 108);
}

TransformResult transposeEvents(const Selection& s, std::int16_t amount, bool isHarmonic,
                                int tonic) {
    return transform(s, Choice::NotesOnly, false, [&](Event& e) {
        e.data1 = static_cast<std::uint8_t>(transposedKey(e.data1, amount, isHarmonic, tonic));
    });
}

TransformResult scaleVelocities(const Selection& s, std::uint8_t first, std::uint8_t last) {
    const std::int64_t a = first;
    const std::int64_t b = last;
    const std::int64_t span = std::int64_t{s.thru} - s.from;
    return transform(s, Choice::NotesOnly, false, [&](Event& e) {
        std::int64_t v = a;
        // From 40 to 100 over ticks 0-480, a note at 120 gets 40 + 120 * 60 / 480 = 55. When from
        // equals thru the span is 0, and the midpoint 70 is used instead of dividing by zero.
        if (a != b)
            v = span == 0 ? a + (b - a) / 2 : a + (std::int64_t{e.time} - s.from) * (b - a) / span;
        e.data2 = static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 127));
    });
}

namespace {

// Removes the range's controller `number` events by a stable compaction.
void removeControllers(EventList& list, const Selection& s, std::uint8_t number) {
    const store::EventRange range = store::listRange(list, s.from, s.thru);
    if (!range.hasEvents) return;
    Event* e = range.events;
    std::uint32_t kept = range.first;
    for (std::uint32_t i = range.first; i < range.end; ++i)
        if ((e[i].status >> 4) != 0xB || e[i].data1 != number) e[kept++] = e[i];
    const std::uint32_t count = list.count;
    // The events behind the range close the gap; source and target can overlap, hence memmove.
    // With 10 events, a range of indexes 2 to 5 and one removed, kept is 5 and the new count 9.
    std::memmove(e + kept, e + range.end, std::size_t{count - range.end} * sizeof(Event));
    store::resizeEventList(list, count - (range.end - kept));
}

// Ramp values share a tick when the range is short; inserting behind equals keeps them in ramp
// order, so the last value written stands last.
bool insertBehindEquals(EventList& list, const Event& e) {
    return store::insertEvent(list, store::findAfterEqual(list, e.time), e);
}

}  // namespace

FillResult controllerFill(const Selection& s, const FillValues& v) {
    Event e;
    e.status = 0xB0 | (v.channel & 0x0F);
    e.data1 = v.number;
    e.duration = 1;
    FillResult result;
    const std::int64_t a = v.first;
    const std::int64_t b = v.last;
    const std::int64_t span = std::int64_t{s.thru} - s.from;
    for (std::size_t t = 0; t < store::kTrackCount; ++t) {
        if (!s.tracks.test(t)) continue;
        EventList& list = store::trackTable.tracks[t].events;
        removeControllers(list, s, v.number);
        if (a == b) {
            e.time = s.from;
            e.data2 = v.first;
            if (!insertBehindEquals(list, e)) ++result.missingSingles;
            continue;
        }
        const std::int64_t step = b > a ? 1 : -1;
        for (std::int64_t value = a; value != b + step; value += step) {
            // A ramp from 10 to 13 over ticks 0-300 lands at 0, 100, 200 and 300. In a falling
            // ramp both differences are negative or zero, so the offset never turns negative.
            e.time = saturatedTime(s.from + span * (value - a) / (b - a));
            e.data2 = static_cast<std::uint8_t>(value);
            if (!insertBehindEquals(list, e)) {
                // The part of the ramp already inserted stays in place. Later tracks keep their
                // old controller events, since removal runs track by track.
                result.isRampIncomplete = true;
                return result;
            }
        }
    }
    return result;
}

}  // namespace tram::edit
