#include "edit/cut_paste.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "edit/clipboard.h"
#include "store/track_table.h"
#include "time/meter_map.h"

namespace tram::edit {

namespace {

using store::Event;
using store::EventList;
using store::Tick;

EventList& trackEvents(std::size_t t) {
    return store::trackTable.tracks[t].events;
}

bool isNote(const Event& e) {
    return (e.status >> 4) == 0x9;
}

// The clipboard's copy of a taken event: its time made relative to from, and a
// Sharp edge cutting a note that rings past thru short at thru.
Event clipped(Event e, const TakeOptions& o) {
    if (o.isSharp && isNote(e) && std::uint64_t{e.time} + e.duration > o.thru)
        e.duration = static_cast<std::uint16_t>(o.thru - e.time);
    e.time = (e.time - o.from) & store::kMaxEventTime;
    return e;
}

void closeHole(std::size_t t, const TakeOptions& o, TakeResult& r) {
    store::shiftEarlier(trackEvents(t), o.thru, o.thru - o.from);
    store::noteCutHoleClosed(static_cast<int>(t));
    r.haveTracksChanged = true;
}

// Takes one track's range into its entry; false when the entry cannot be made.
bool takeTrack(std::size_t t, const TakeOptions& o, bool isCut, TakeResult& r) {
    EventList& list = trackEvents(t);
    const store::EventRange range = store::listRange(list, o.from, o.thru);
    if (!range.hasEvents) {
        if (isCut && o.isHoleDeleted) closeHole(t, o, r);
        return true;
    }
    EventList& entry = clipboard.tracks[t];
    Event* out = store::allocateEventList(entry, range.end - range.first);
    if (out == nullptr) return false;
    Event* e = store::eventAddress(list);  // the allocation may have moved the block
    std::uint32_t taken = 0;
    std::uint32_t kept = range.first;
    for (std::uint32_t i = range.first; i < range.end; ++i) {
        const Event event = e[i];
        if (o.filter == nullptr || eventPasses(event, *o.filter))
            out[taken++] = clipped(event, o);
        else if (isCut)
            e[kept++] = event;
    }
    store::resizeEventList(entry, taken);  // shrinking never fails; 0 releases the entry
    if (!isCut) return true;
    if (taken > 0) r.haveTracksChanged = true;
    const std::uint32_t count = list.count;
    std::memmove(e + kept, e + range.end, std::size_t{count - range.end} * sizeof(Event));
    store::resizeEventList(list, count - taken);
    if (o.isHoleDeleted) closeHole(t, o, r);
    return true;
}

TakeResult take(const store::TrackSet& tracks, const TakeOptions& o, bool isCut) {
    TakeResult r;
    clearClipboard();
    for (std::size_t t = 0; t < store::kTrackCount; ++t) {
        if (!tracks.test(t)) continue;
        if (!takeTrack(t, o, isCut, r)) {
            r.isOutOfMemory = true;
            break;
        }
    }
    return r;
}

Tick lastTime(const EventList& list) {
    return store::eventAddress(list)[list.count - 1].time;
}

Tick clipboardLength() {
    Tick length = 0;
    for (const EventList& entry : clipboard.tracks)
        if (!store::isEmpty(entry)) length = std::max(length, lastTime(entry));
    return length;
}

std::size_t targetOf(std::size_t entry, const PasteOptions& o) {
    return o.oneTrack >= 0 ? static_cast<std::size_t>(o.oneTrack) : entry;
}

bool timeBefore(const Event& a, const Event& b) {
    return a.time < b.time;
}

// Merges every repetition of `entry` into `target` in one pass, with one new
// list of the final size. Among equal times the order is that of merging the
// repetitions one after the other, each going before what is there: later
// repetitions first, then earlier ones, then the target's own events.
bool mergeRepetitions(EventList& target, const EventList& entry, Tick start, std::uint32_t n,
                      Tick length) {
    std::vector<Event> pasted;
    pasted.reserve(std::size_t{n} * entry.count);
    const Event* e = store::eventAddress(entry);
    for (std::uint32_t j = n; j-- > 0;) {
        const auto offset = static_cast<Tick>(start + std::uint64_t{j} * length);
        for (std::uint32_t i = 0; i < entry.count; ++i) {
            Event x = e[i];
            x.time = (x.time + offset) & store::kMaxEventTime;
            pasted.push_back(x);
        }
    }
    std::stable_sort(pasted.begin(), pasted.end(), timeBefore);
    EventList out;
    Event* o =
        store::allocateEventList(out, target.count + static_cast<std::uint32_t>(pasted.size()));
    if (o == nullptr) return false;
    const Event* a = store::eventAddress(target);
    std::merge(pasted.begin(), pasted.end(), a, a + target.count, o, timeBefore);
    store::releaseEventList(target);
    target = out;
    return true;
}

// Whether opening a hole of `span` at `start` moves an event of `shifted` past 0xFFFFFF.
bool isShiftedPastLastTime(const store::TrackSet& shifted, Tick start, std::uint64_t span) {
    for (std::size_t t = 0; t < store::kTrackCount; ++t) {
        const EventList& list = trackEvents(t);
        if (shifted.test(t) && !store::isEmpty(list) && lastTime(list) >= start &&
            lastTime(list) + span > store::kMaxEventTime)
            return true;
    }
    return false;
}

}  // namespace

TakeResult cutEvents(const store::TrackSet& tracks, const TakeOptions& options) {
    return take(tracks, options, true);
}

TakeResult copyEvents(const store::TrackSet& tracks, const TakeOptions& options) {
    return take(tracks, options, false);
}

PastePlan planPaste(const PasteOptions& o) {
    PastePlan p;
    p.length = clipboardLength();
    if (o.isAlignedOnMeasures) p.length = time::nextMeasure(p.length);
    const std::uint64_t n = o.repetitions;
    const std::uint64_t span = n * p.length;
    std::array<std::uint64_t, store::kTrackCount> added{};
    for (std::size_t i = 0; i < store::kTrackCount; ++i) {
        const EventList& entry = clipboard.tracks[i];
        if (store::isEmpty(entry) || n == 0) continue;
        const std::size_t target = targetOf(i, o);
        p.targets.set(target);
        added[target] += n * entry.count;
        p.pastedEvents += n * entry.count;
        if (o.start + (n - 1) * p.length + lastTime(entry) > store::kMaxEventTime)
            p.isPastLastTime = true;
    }
    if (o.hole == HoleKind::AllTracks) p.shifted.set();
    if (o.hole == HoleKind::SelectedTracks) p.shifted = o.holeTracks;
    for (std::size_t t = 0; t < store::kTrackCount; ++t) {
        const EventList& list = trackEvents(t);
        if (!p.targets.test(t)) continue;
        p.roomNeeded = std::max(p.roomNeeded, list.count + added[t]);
        if (list.count + added[t] > store::kMaxEventCount) p.isTooManyEvents = true;
    }
    p.roomNeeded = std::max(p.roomNeeded, p.pastedEvents);
    if (isShiftedPastLastTime(p.shifted, o.start, span)) p.isPastLastTime = true;
    return p;
}

PasteOutcome pasteEvents(const PasteOptions& o, const PastePlan& plan) {
    const std::uint64_t span = std::uint64_t{o.repetitions} * plan.length;
    // Only tracks with events from start on move, and the plan kept those within 24 bits.
    const Tick shift = static_cast<Tick>(std::min<std::uint64_t>(span, store::kMaxEventTime));
    for (std::size_t t = 0; t < store::kTrackCount; ++t)
        if (plan.shifted.test(t)) store::shiftLater(trackEvents(t), o.start, shift);
    for (std::size_t i = 0; i < store::kTrackCount; ++i) {
        EventList& entry = clipboard.tracks[i];
        if (store::isEmpty(entry)) continue;
        if (!mergeRepetitions(trackEvents(targetOf(i, o)), entry, o.start, o.repetitions,
                              plan.length))
            return PasteOutcome::MergeFailed;
    }
    return PasteOutcome::Done;
}

}  // namespace tram::edit
