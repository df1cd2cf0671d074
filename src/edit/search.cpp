/*
 * Finds the next event that passes a filter, and rewrites passing events by mapping their values
 * from one set of ranges onto another. findMatch walks the chosen tracks and leaves the order
 * within a track to matchInTrack. interpolateEvents tests the events of the range with
 * eventPasses, then sends their values through mapKindValues and mapValue, which reads the same
 * criterion in both filters. Times are not touched, so the lists stay in order without a re-sort.
 */
#include "edit/search.h"

#include <algorithm>

#include "platform/state_reset.h"
#include "store/track_table.h"

namespace tram::edit {

SearchState searchFilters;

void resetSearchFilters() {
    searchFilters = {};
}
TRAM_REGISTER_RESET(300, resetSearchFilters);

namespace {

using store::Event;
using store::Tick;

constexpr std::uint8_t kPitchClassFlag = 0x80;

std::optional<Tick> matchInTrack(const store::EventList& list, Tick now, bool isRepeated,
                                 const EventFilter& filter) {
    const Event* e = store::eventAddress(list);
    const std::uint32_t start =
        isRepeated ? store::findAfterEqual(list, now) : store::findFirstAtOrAfter(list, now);
    for (std::uint32_t i = start; i < list.count; ++i)
        if (eventPasses(e[i], filter)) return e[i].time;
    // The wrapped walk includes now, so a repeated search whose sole match lies at now finds it
    // again instead of reporting nothing. Stopping at the first later time relies on the list
    // being sorted by time.
    for (std::uint32_t i = 0; i < list.count && e[i].time <= now; ++i)
        if (eventPasses(e[i], filter)) return e[i].time;
    return std::nullopt;
}

std::int64_t bound(const Criterion& c, bool isMin, bool isUnsigned) {
    const std::int16_t v = isMin ? c.min : c.max;
    return isUnsigned ? std::int64_t{static_cast<std::uint16_t>(v)} : std::int64_t{v};
}

std::uint8_t mappedKey(std::uint8_t key, int k, const EventFilter& search,
                       const EventFilter& replacement) {
    const auto low =
        static_cast<std::uint8_t>(replacement.criteria[static_cast<std::size_t>(k)].min);
    if ((low & kPitchClassFlag) == 0)
        return static_cast<std::uint8_t>(mapValue(key, k, search, replacement, 0, 127));
    // Key 61 with class 4 becomes 60 + 4 = 64. Near the top, key 126 with class 8 gives 128, past
    // the highest key, so it drops an octave to 116.
    int moved = key / 12 * 12 + (low & 0x7F) % 12;
    if (moved > 127) moved -= 12;
    return static_cast<std::uint8_t>(moved);
}

// The kind's values; false for a kind without value ranges.
bool mapKindValues(Event& e, const EventFilter& f, const EventFilter& r) {
    auto map = [&](int v, int k, int highest) {
        return static_cast<std::uint8_t>(mapValue(v, k, f, r, 0, highest));
    };
    switch (e.status >> 4) {
        case 0x9:
            e.data1 = mappedKey(e.data1, kNoteKey, f, r);
            e.data2 = map(e.data2, kNoteVelocity, 127);
            e.duration =
                static_cast<std::uint16_t>(mapValue(e.duration, kNoteDuration, f, r, 0, 0xFFFF));
            return true;
        case 0xA:
            e.data1 = mappedKey(e.data1, kKeyAftKey, f, r);
            e.data2 = map(e.data2, kKeyAftPressure, 127);
            return true;
        case 0xB:
            e.data1 = map(e.data1, kControlNumber, 127);
            e.data2 = map(e.data2, kControlValue, 127);
            return true;
        case 0xC:
            e.data1 = map(e.data1, kPatchProgram, 127);
            return true;
        case 0xD:
            e.data1 = map(e.data1, kChnAftPressure, 127);
            return true;
        case 0xE: {
            // The clamp to 16383 keeps the value within 14 bits, so each half fits in seven: 8192
            // splits into data1 0 and data2 64.
            const auto v = mapValue(e.data2 * 128 + e.data1, kWheelValue, f, r, 0, 16383);
            e.data1 = static_cast<std::uint8_t>(v & 0x7F);
            e.data2 = static_cast<std::uint8_t>(v >> 7);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

std::optional<Tick> findMatch(const store::TrackSet& tracks, Tick now, bool isRepeated,
                              const EventFilter& filter) {
    for (std::size_t t = 0; t < store::kTrackCount; ++t) {
        const store::EventList& list = store::trackTable.tracks[t].events;
        if (!tracks.test(t) || store::isEmpty(list)) continue;
        // A wrapped match in this track is taken even when a later track has one ahead of now.
        if (auto at = matchInTrack(list, now, isRepeated, filter)) return at;
    }
    return std::nullopt;
}

std::int64_t mapValue(std::int64_t v, int k, const EventFilter& search,
                      const EventFilter& replacement, std::int64_t lowest, std::int64_t highest) {
    const auto index = static_cast<std::size_t>(k);
    const bool isUnsigned = k == kNoteDuration;
    const std::int64_t smin = bound(search.criteria[index], true, isUnsigned);
    const std::int64_t smax = bound(search.criteria[index], false, isUnsigned);
    const std::int64_t rmin = bound(replacement.criteria[index], true, isUnsigned);
    const std::int64_t rmax = bound(replacement.criteria[index], false, isUnsigned);
    std::int64_t mapped = rmin;
    // Equal search bounds would divide by zero. Multiplying first keeps the precision: 32 from
    // 0-127 onto 0-64 gives 64 * 32 / 127 = 16. A reversed replacement range inverts: 100 from
    // 0-127 onto 127-0 gives 27. A value outside the search range, which a Not switch lets
    // through, is extrapolated and then held by the clamp.
    if (smin != smax && rmin != rmax) mapped = rmin + (rmax - rmin) * (v - smin) / (smax - smin);
    return std::clamp(mapped, lowest, highest);
}

InterpolateResult interpolateEvents(const Selection& s, const EventFilter& search,
                                    const EventFilter& replacement) {
    InterpolateResult result;
    for (std::size_t t = 0; t < store::kTrackCount; ++t) {
        if (!s.tracks.test(t)) continue;
        const store::EventRange range =
            store::listRange(store::trackTable.tracks[t].events, s.from, s.thru);
        for (std::uint32_t i = range.first; i < range.end; ++i) {
            Event& e = range.events[i];
            if (!eventPasses(e, search)) continue;
            // The values are mapped in a copy, so an event of an unknown kind is reported and
            // skipped with nothing written, its channel included.
            Event changed = e;
            if (!mapKindValues(changed, search, replacement)) {
                result.hasUnknownKind = true;
                continue;
            }
            const auto channel = mapValue(e.status & 0x0F, kChannel, search, replacement, 0, 15);
            changed.status = (e.status & 0xF0) | static_cast<std::uint32_t>(channel);
            e = changed;
            result.isAnyChanged = true;
        }
    }
    return result;
}

}  // namespace tram::edit
