// Sounding one event from a view (Space in the Event and Note views): the
// message goes out at once through the interface, and a Note sounds until the
// next key, which stays waiting for the view's loop to read.
#pragma once
#include <cstdint>

#include "store/event_list.h"

namespace tram::views {

// The key a Note plays: the track's key offset added, folded back into 0-127 by
// octaves at the ends. Velocity: the offset added, kept within 1-127.
std::uint8_t auditionKey(int eventKey, int keyPlus);
std::uint8_t auditionVelocity(int eventVelocity, int velPlus);

// Sounds `event` of `track` (its forced channel, when it has one, replaces the
// event's), then waits for the next key without taking it. Returns that key's
// code, or 0 when the audition was refused with a beep (playing or recording,
// no interface, or a status that is no message) or the key cannot be seen.
int auditionEvent(int track, const store::Event& event);

}  // namespace tram::views
