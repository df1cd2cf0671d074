/*
 * Tests one event against a filter and answers yes or no, changing nothing. eventPasses checks the
 * channel first, then turns the time into beat and tick through the meter map, and leaves the rest
 * to kindPasses, which picks the criteria by the status byte's high four bits. One failed
 * criterion rejects the event. The shared editing filter also lives here and returns to its reset
 * ranges through the registered reset.
 */
#include "edit/event_filter.h"

#include <algorithm>

#include "platform/state_reset.h"
#include "time/meter_map.h"

namespace tram::edit {

EventFilterState eventFilters;

void resetEventFilter() {
    // The empty braces run the member initializer, so the filter gets resetFilter's ranges, not
    // zeros.
    eventFilters = {};
}
TRAM_REGISTER_RESET(300, resetEventFilter);

namespace {

constexpr std::uint8_t kPitchClassFlag = 0x80;

// Durations fill all 16 bits: the bounds 1 and -1 are read here as 1 and 65535, where valuePasses
// would see the range -1 to 1.
bool unsignedPasses(std::uint16_t value, const Criterion& c) {
    const auto a = static_cast<std::uint16_t>(c.min);
    const auto b = static_cast<std::uint16_t>(c.max);
    const bool inRange = value >= std::min(a, b) && value <= std::max(a, b);
    return inRange != (c.isNot != 0);
}

bool keyPasses(std::uint8_t key, const Criterion& c) {
    const auto low = static_cast<std::uint8_t>(c.min);
    // A min of 0x84 means class 4, so key 64 passes because 64 % 12 is 4.
    if ((low & kPitchClassFlag) != 0) return key % 12 == (low & 0x7F);
    return valuePasses(key, c);
}

bool kindPasses(const store::Event& e, const EventFilter& f) {
    const auto& c = f.criteria;
    switch (e.status >> 4) {
        case 0x9:
            return (f.kinds & kPassNote) != 0 && keyPasses(e.data1, c[kNoteKey]) &&
                   valuePasses(e.data2, c[kNoteVelocity]) &&
                   unsignedPasses(e.duration, c[kNoteDuration]);
        case 0xA:
            return (f.kinds & kPassKeyAft) != 0 && keyPasses(e.data1, c[kKeyAftKey]) &&
                   valuePasses(e.data2, c[kKeyAftPressure]);
        case 0xB:
            return (f.kinds & kPassControl) != 0 && valuePasses(e.data1, c[kControlNumber]) &&
                   valuePasses(e.data2, c[kControlValue]);
        case 0xC:
            return (f.kinds & kPassPatch) != 0 && valuePasses(e.data1, c[kPatchProgram]);
        case 0xD:
            return (f.kinds & kPassChnAft) != 0 && valuePasses(e.data1, c[kChnAftPressure]);
        case 0xE:
            return (f.kinds & kPassWheel) != 0 &&
                   valuePasses(e.data2 * 128 + e.data1, c[kWheelValue]);
        default:
            return true;
    }
}

}  // namespace

bool valuePasses(std::int32_t value, const Criterion& c) {
    const std::int32_t a = c.min;
    const std::int32_t b = c.max;
    const bool inRange = value >= std::min(a, b) && value <= std::max(a, b);
    return inRange != (c.isNot != 0);
}

bool eventPasses(const store::Event& event, const EventFilter& filter) {
    if (!valuePasses(event.status & 0x0F, filter.criteria[kChannel])) return false;
    const time::MbtTime at = time::tickToMbt(event.time);
    if (!valuePasses(static_cast<std::int32_t>(at.beat), filter.criteria[kBeat]) ||
        !valuePasses(static_cast<std::int32_t>(at.tick), filter.criteria[kTick]))
        return false;
    return kindPasses(event, filter);
}

}  // namespace tram::edit
