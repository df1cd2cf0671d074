#include "screen/sound.h"

#include "platform/term_session.h"

namespace tram::screen {

void beep() {
    platform::ringBell();
}

// The speaker's tones have no terminal equivalent; the beep alone is audible.
void toneOn(int frequency) {
    if (frequency == 0) toneOff();
}
void toneOff() {}

}  // namespace tram::screen
