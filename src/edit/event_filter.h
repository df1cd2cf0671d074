// The event filter: which events the editing commands and search act on. A
// filter holds a set of event kinds and thirteen criteria (a range and a Not
// switch each) over the data values, the channel and the position within the
// measure. Owns the editing filter that Cut, Copy and the transforms share for
// the whole run; search keeps filters of its own in the same form.
#pragma once
#include <array>
#include <cstdint>

#include "store/event_list.h"

namespace tram::edit {

// Bits of EventFilter::kinds. The reset also sets bits 6 and 7, which nothing reads.
inline constexpr std::uint16_t kPassNote = 0x01;
inline constexpr std::uint16_t kPassKeyAft = 0x02;
inline constexpr std::uint16_t kPassControl = 0x04;
inline constexpr std::uint16_t kPassPatch = 0x08;
inline constexpr std::uint16_t kPassChnAft = 0x10;
inline constexpr std::uint16_t kPassWheel = 0x20;
inline constexpr std::uint16_t kResetKinds = 0xFF;

// Which value each criterion tests.
enum CriterionIndex : int {
    kNoteKey = 0,
    kNoteVelocity = 1,
    kNoteDuration = 2,  // compared as unsigned
    kKeyAftKey = 3,
    kKeyAftPressure = 4,
    kControlNumber = 5,
    kControlValue = 6,
    kPatchProgram = 7,
    kChnAftPressure = 8,
    kWheelValue = 9,  // data2 x 128 + data1, 0-16383
    kChannel = 10,    // 0-15, every kind
    kBeat = 11,       // beat of the event's time within its measure, from 1
    kTick = 12,       // tick within that beat
    kCriterionCount = 13,
};

// A value passes when (it lies between min and max, whichever is smaller being
// the lower bound) differs from (isNot != 0). For the two key criteria a min
// whose low byte has bit 7 set is a pitch class instead: exactly the keys of
// that class (its low 7 bits) pass, and max and isNot are not read.
struct Criterion {
    std::int16_t min = 0;
    std::int16_t max = 0;
    std::int16_t isNot = 0;
};

struct EventFilter {
    std::uint16_t kinds = kResetKinds;
    std::array<Criterion, kCriterionCount> criteria{};
};

// The reset values (also the start-up state): every kind, keys 0-108, values
// 0-127, durations 1-65535, wheel 0-16384, channels 0-15, beats 1-99, ticks
// 0-479, no Not switch.
constexpr EventFilter resetFilter() {
    EventFilter f;
    f.criteria = {{{0, 108, 0},
                   {0, 127, 0},
                   {1, -1, 0},  // 65535 as a signed word
                   {0, 108, 0},
                   {0, 127, 0},
                   {0, 127, 0},
                   {0, 127, 0},
                   {0, 127, 0},
                   {0, 127, 0},
                   {0, 16384, 0},
                   {0, 15, 0},
                   {1, 99, 0},
                   {0, 479, 0}}};
    return f;
}

// Whether the event passes: channel, beat and tick for every event, then the
// kind's bit and value criteria. Other kinds (system-exclusive references,
// status bytes below 0x90) need only the channel, beat and tick.
bool eventPasses(const store::Event& event, const EventFilter& filter);
// The same test for a value against one criterion (pitch classes excepted).
bool valuePasses(std::int32_t value, const Criterion& criterion);

struct EventFilterState {
    EventFilter editing = resetFilter();  // Cut, Copy and the transforms
};

extern EventFilterState eventFilters;
void resetEventFilter();

}  // namespace tram::edit
