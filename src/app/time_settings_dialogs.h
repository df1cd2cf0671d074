// The Settings menu's musical-time commands: Meter (the meter in force at Now),
// Tempo (the tempo at Now and the three tempo offsets, stepped live with the
// metronome running), Time format (musical or SMPTE, and the SMPTE offset), Key
// signature, and the auto-save interval. Each redraws what its change shows.
#pragma once

namespace tram::app {

void meterSettingsCommand();
void tempoSettingsCommand();  // Ctrl-F5
void timeFormatCommand();
void keySignatureCommand();
void autoSaveIntervalCommand();

inline constexpr int kTempoWindowRows = 10;
inline constexpr int kTempoWindowColumns = 40;

}  // namespace tram::app
