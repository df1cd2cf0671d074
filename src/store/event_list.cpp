#include "store/event_list.h"

namespace tram::store {

Event eventFromBytes(const std::uint8_t*) {
    return {};
}
void eventToBytes(const Event&, std::uint8_t*) {}
Event* eventAddress(const EventList&) {
    return nullptr;
}
void releaseEventList(EventList& list) {
    list = {};
}
Event* allocateEventList(EventList&, std::uint32_t) {
    return nullptr;
}
Event* resizeEventList(EventList&, std::uint32_t) {
    return nullptr;
}
bool copyEventList(const EventList&, EventList&) {
    return false;
}
std::uint32_t findFirstAtOrAfter(const EventList& list, Tick) {
    return list.count;
}
std::uint32_t findAfterEqual(const EventList& list, Tick) {
    return list.count;
}
bool insertEvent(EventList&, std::uint32_t, const Event&) {
    return false;
}
bool deleteEvent(EventList&, std::uint32_t) {
    return false;
}
void deleteEventRange(EventList&, std::uint32_t, std::uint32_t) {}
bool insertEventList(EventList&, std::uint32_t, const EventList&) {
    return false;
}
bool mergeEventLists(EventList&, EventList&, bool, EventList&, bool, Tick) {
    return false;
}
void shiftLater(EventList&, Tick, Tick) {}
void shiftEarlier(EventList&, Tick, Tick) {}
void sortEventList(EventList&) {}
EventRange listRange(const EventList&, Tick, Tick) {
    return {};
}
std::uint32_t eventCapacity(Room) {
    return 0;
}

}  // namespace tram::store
