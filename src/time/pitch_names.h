// Owns the song's key signature and the spelling of note numbers as pitch
// names ("C#5", "Eb3"). The key-signature dialog and the work-file reader set
// the tonic; views, the status window, the event filter and pitch fields read.
// Keys are MIDI note numbers 0-127; bit 7 set marks a pitch class without octave.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tram::time {

inline constexpr std::uint8_t kAnyOctave = 0x80;  // flag bit: pitch class only, shown with "?"

struct KeySignatureState {
    std::uint8_t tonic = 0;  // 0-11: C, Db, D, Eb, E, F, Gb, G, Ab, A, Bb, B
    bool usesFlats = false;  // derived from the tonic: Db, Eb, F, Gb, Ab and Bb spell with flats
};

extern KeySignatureState keySignature;
void resetKeySignature();

// Ignored outside 0-11. Asks the status window to refresh.
void setKeySignature(int tonic);

// Three characters: the two-character name of the pitch class, then the octave
// character '0' + key / 12 (keys 120-127 give ':'), or '?' for a flagged key.
std::string pitchName(std::uint8_t key);

// Key 0-127, a flagged pitch class (0x80 | class) when allowAnyOctave and the
// octave is "?", or -1 when the text names no pitch.
int parsePitch(std::string_view text, bool allowAnyOctave);

// The tonic names the key-signature choice lists, in tonic order.
inline constexpr std::string_view kTonicNames[12] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                     "Gb", "G",  "Ab", "A",  "Bb", "B"};

}  // namespace tram::time
