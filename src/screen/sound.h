// The program's sounds. A terminal has no speaker to program: the beep is the
// terminal bell, and the tone services keep their interface and do nothing.
#pragma once

namespace tram::screen {

// The audible error signal: one terminal bell.
void beep();
// Nothing on a terminal; a frequency of 0 acts as toneOff.
void toneOn(int frequency);
void toneOff();

}  // namespace tram::screen
