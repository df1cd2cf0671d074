// Small songs for the editing tests: events placed by hand on tracks, and the
// events of a track or clipboard entry read back for comparison.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "edit/clipboard.h"
#include "store/track_table.h"

namespace tram::test {

// An event as five plain values. The defaulted comparison goes field by field, so a whole track
// can be checked with one EXPECT_EQ, and the field order is the order of the braces in the tests.
struct Ev {
    std::uint32_t time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::uint16_t duration;
    friend bool operator==(const Ev&, const Ev&) = default;
};

// gtest uses this to print mismatches. The longest text, {4294967295 FF 255 255 65535}, has 29
// characters, so the buffer does not cut it short.
inline std::ostream& operator<<(std::ostream& os, const Ev& e) {
    char text[64];
    std::snprintf(text, sizeof text, "{%u %02X %u %u %u}", e.time, e.status, e.data1, e.data2,
                  e.duration);
    return os << text;
}

inline store::EventList& trackEvents(int t) {
    return store::trackTable.tracks[static_cast<std::size_t>(t)].events;
}

// Inserting at list.count puts new events behind those already there, in the order given; nothing
// is sorted here. A failed ASSERT_TRUE leaves put() but not the test that called it.
inline void put(store::EventList& list, const std::vector<Ev>& events) {
    for (const Ev& e : events)
        ASSERT_TRUE(
            store::insertEvent(list, list.count, {e.time, e.status, e.data1, e.data2, e.duration}));
}

inline std::vector<Ev> events(const store::EventList& list) {
    std::vector<Ev> out;
    const store::Event* e = store::eventAddress(list);
    for (std::uint32_t i = 0; i < list.count; ++i)
        out.push_back({e[i].time, static_cast<std::uint8_t>(e[i].status), e[i].data1, e[i].data2,
                       e[i].duration});
    return out;
}

inline std::vector<std::uint32_t> timesOf(const store::EventList& list) {
    std::vector<std::uint32_t> out;
    for (const Ev& e : events(list)) out.push_back(e.time);
    return out;
}

// Notes at the given times (key 60, velocity 64, duration 10).
inline std::vector<Ev> notesAt(std::initializer_list<std::uint32_t> times) {
    std::vector<Ev> out;
    for (std::uint32_t t : times) out.push_back({t, 0x90, 60, 64, 10});
    return out;
}

// Indexes count from 0: {0, 1} selects what the tests' comments call tracks 1 and 2.
inline store::TrackSet tracksOf(std::initializer_list<int> tracks) {
    store::TrackSet set;
    for (int t : tracks) set.set(static_cast<std::size_t>(t));
    return set;
}

}  // namespace tram::test
