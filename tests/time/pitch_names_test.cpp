/*
 * Checks that key numbers turn into note names and back. The key signature decides whether a black
 * key reads as a sharp or a flat, so it is set before naming. Parsing gives a key number, or -1
 * when the text is refused.
 */
#include "time/pitch_names.h"

#include <gtest/gtest.h>

#include "support/test_state.h"
#include "time/refresh_requests.h"

namespace tram::time {
namespace {

class PitchNamesTest : public test::StateTest {};

TEST_F(PitchNamesTest, NamesFollowTheKeySignature) {
    // The octave is key / 12. Octave 10 prints as the character after '9', so key 127 is "G :".
    // With bit 7 set, the low seven bits modulo 12 give the name: 0xFF is 127, so G.
    const struct {
        int tonic;
        std::uint8_t key;
        const char* name;
    } cases[] = {
        {0, 61, "C#5"},
        {5, 61, "Db5"},
        {0, 60, "C 5"},
        {0, 0, "C 0"},
        {0, 127, "G :"},
        {0, 119, "B 9"},
        {10, 70, "Bb5"},
        {7, 70, "A#5"},
        {1, 66, "Gb5"},
        {11, 66, "F#5"},
        // A flagged pitch class keeps its name and shows no octave.
        {0, 0x87, "G ?"},
        {5, 0x81, "Db?"},
        {0, 0xFF, "G ?"},
    };
    for (const auto& c : cases) {
        setKeySignature(c.tonic);
        EXPECT_EQ(pitchName(c.key), c.name) << "tonic " << c.tonic << " key " << int(c.key);
    }
}

TEST_F(PitchNamesTest, KeySignatureIgnoresBadTonics) {
    setKeySignature(5);
    EXPECT_TRUE(takeStatusRefresh());
    setKeySignature(12);
    setKeySignature(-1);
    EXPECT_FALSE(takeStatusRefresh());
    EXPECT_EQ(keySignature.tonic, 5);
    EXPECT_TRUE(keySignature.usesFlats);
}

TEST_F(PitchNamesTest, Parsing) {
    // The accidental is added to octave * 12 + letter: cb4 is 48 - 1 = 47. Cb0 would fall below 0
    // and is refused, while Cb? wraps to pitch class 11.
    const struct {
        const char* text;
        bool anyOctave;
        int want;
    } cases[] = {
        {"cb4", false, 47},  {"B#4", false, 60},    {"e 3", false, 40},  {"F", false, -1},
        {"G?", true, 0x87},  {"G?", false, -1},     {"  C5", false, 60}, {"", false, -1},
        {"   ", false, -1},  {"H4", false, -1},     {"Bb", false, -1},   {"bb4", false, 58},
        {"Cb0", false, -1},  {"B#9", false, 120},   {"G9", false, 115},  {"C#x", false, -1},
        {"Cb?", true, 0x8B}, {"c4junk", false, 48}, {"A-4", false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsePitch(c.text, c.anyOctave), c.want) << '"' << c.text << '"';
}

TEST_F(PitchNamesTest, NamesParseBack) {
    for (int tonic : {0, 3}) {
        setKeySignature(tonic);
        // From 120 up the octave no longer prints as a digit, so the round trip stops at 119.
        for (int key = 0; key < 120; ++key)
            EXPECT_EQ(parsePitch(pitchName(std::uint8_t(key)), false), key) << key;
    }
}

}  // namespace
}  // namespace tram::time
