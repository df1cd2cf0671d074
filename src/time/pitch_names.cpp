#include "time/pitch_names.h"

#include <cctype>

#include "platform/state_reset.h"
#include "time/refresh_requests.h"

namespace tram::time {

KeySignatureState keySignature;

namespace {

// Two characters per pitch class, a blank after natural notes, so every name
// is three characters with its octave.
constexpr std::string_view kSharpNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ",
                                              "F#", "G ", "G#", "A ", "A#", "B "};
constexpr std::string_view kFlatNames[12] = {"C ", "Db", "D ", "Eb", "E ", "F ",
                                             "Gb", "G ", "Ab", "A ", "Bb", "B "};
// Tonics whose key signature is written with flats.
constexpr bool kFlatTonic[12] = {false, true,  false, true,  false, true,
                                 true,  false, true,  false, true,  false};

// Pitch class of a note letter, or -1.
int letterClass(char c) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'C':
            return 0;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        case 'A':
            return 9;
        case 'B':
            return 11;
        default:
            return -1;
    }
}

}  // namespace

void resetKeySignature() {
    keySignature = {};
}
TRAM_REGISTER_RESET(300, resetKeySignature);

void setKeySignature(int tonic) {
    if (tonic < 0 || tonic > 11) return;
    keySignature.tonic = static_cast<std::uint8_t>(tonic);
    keySignature.usesFlats = kFlatTonic[tonic];
    requestStatusRefresh();
}

std::string pitchName(std::uint8_t key) {
    // The class ignores the flag bit, so a flagged G is still spelled G.
    const int pitchClass = (key & 0x7F) % 12;
    std::string name(keySignature.usesFlats ? kFlatNames[pitchClass] : kSharpNames[pitchClass]);
    name += (key & kAnyOctave) ? '?' : static_cast<char>('0' + key / 12);
    return name;
}

int parsePitch(std::string_view text, bool allowAnyOctave) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) return -1;
    int pitchClass = letterClass(text[at++]);
    if (pitchClass < 0 || at >= text.size()) return -1;
    const char accidental = text[at];
    if (accidental == 'b' || accidental == 'B') {
        --pitchClass;
        ++at;
    } else if (accidental == '#') {
        ++pitchClass;
        ++at;
    } else if (accidental == ' ') {
        ++at;
    }
    // Cb is the B below and B# the C above: the octave moves with the class.
    int octaveShift = 0;
    if (pitchClass < 0) {
        pitchClass = 11;
        octaveShift = -1;
    } else if (pitchClass > 11) {
        pitchClass = 0;
        octaveShift = 1;
    }
    if (at >= text.size()) return -1;
    const char octave = text[at];
    if (octave == '?') return allowAnyOctave ? (kAnyOctave | pitchClass) : -1;
    if (octave < '0' || octave > '9') return -1;
    const int key = (octave - '0' + octaveShift) * 12 + pitchClass;
    return key >= 0 ? key : -1;  // Cb0 lies below key 0
}

}  // namespace tram::time
