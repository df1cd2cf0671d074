/*
 * Waits for one key with only key events asked for, then puts the caller's event mask back.
 */
#include "setup/setup_keys.h"

#include "screen/events.h"

namespace tram::setup {

int readSetupKey() {
    screen::pushEventMask();
    screen::setEventMask(screen::kEventKey);
    int key = screen::waitEvent();
    while (key == screen::kMouseEventCode) key = screen::waitEvent();
    screen::popEventMask();
    return key;
}

}  // namespace tram::setup
