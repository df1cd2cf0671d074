/*
 * Runs the key field with typed names and with played notes, checking the returned key code, the
 * value and the cells shown. Input is scripted before editKeyField is called, because the call
 * returns when the edit is over. Played notes come in through the idle hook while the field waits,
 * so those tests script idle rounds ahead of the typing.
 */
#include "views/key_field_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/term_session.h"
#include "screen/events.h"
#include "store/heapmem.h"
#include "time/pitch_names.h"
#include "views/mpu_view_fixture.h"

namespace tram::test {
namespace {

using platform::scriptKey;
using platform::scriptKeys;

constexpr int kAccept[] = {keys::Return};

// Row 3, column 50 of the view window; shown() reads the same cells, so the two must change
// together.
screen::FieldSpot spot() {
    return {views::viewWindow(), 3, 50, false, kAccept};
}

int bells() {
    return headlessTerminal().bells + platform::bellCount();
}

// What the field shows, columns 50-52 of window row 3.
std::string shown() {
    return screenRowText(views::kViewOriginRow + 3).substr(1 + 50, 3);
}

class KeyField : public ViewTest {};

// A key is octave * 12 plus the note: E4 is 4 * 12 + 4 = 52 and C#5 is 61. "G?" stores note 7 with
// bit 0x80 set to mark any octave.
TEST_F(KeyField, WithoutAnInterfaceANameIsTyped) {
    // Legend: typed text, any-octave allowed, value afterwards, result.
    const struct {
        const char* typed;
        bool anyOctave;
        int key;
    } kCases[] = {{"E4", false, 52}, {"C#5", false, 61}, {"G?", true, 0x80 | 7}};
    for (const auto& c : kCases) {
        std::int16_t key = 60;
        scriptKeys(c.typed);
        scriptKey(keys::Return);
        EXPECT_EQ(views::editKeyField(spot(), key, c.anyOctave), keys::Return) << c.typed;
        EXPECT_EQ(key, c.key) << c.typed;
        EXPECT_EQ(shown(), time::pitchName(static_cast<std::uint8_t>(c.key))) << c.typed;
    }
}

TEST_F(KeyField, AnInvalidNameBeepsAndTheFieldWaitsAgain) {
    std::int16_t key = 60;
    const int before = bells();
    scriptKeys("G?");  // the octave wildcard is not allowed here
    scriptKey(keys::Return);
    scriptKeys("D3");
    scriptKey(keys::Return);
    EXPECT_EQ(views::editKeyField(spot(), key, false), keys::Return);
    EXPECT_GT(bells(), before);
    EXPECT_EQ(key, 38);
}

// Leaving without an accepted key returns 0, and the cells go back to the old value's name.
TEST_F(KeyField, EscapeLeavesTheValue) {
    std::int16_t key = 60;
    scriptKeys("D3");
    scriptKey(keys::Escape);
    EXPECT_EQ(views::editKeyField(spot(), key, false), 0);
    EXPECT_EQ(key, 60);
    EXPECT_EQ(shown(), "C 5");
}

class KeyFieldPlayed : public MpuViewTest {
  protected:
    // MIDI In at the next idle moment of the field's wait.
    static void playAtFirstIdle(std::vector<std::uint8_t> bytes) {
        pending() = std::move(bytes);
        screen::setIdleHook([] {
            // The hook runs at every idle round; emptying the bytes after delivery makes the note
            // arrive once. They are kept in a static because the lambda captures nothing.
            if (pending().empty()) return;
            platform::manualMidiIn(pending());
            pending().clear();
        });
    }
    static std::vector<std::uint8_t>& pending() {
        static std::vector<std::uint8_t> p;
        return p;
    }
};

TEST_F(KeyFieldPlayed, ANotePlayedFirstIsTakenAndTypingIsIgnored) {
    std::int16_t key = 60;
    playAtFirstIdle({0x90, 67, 100});
    // The idle rounds come before the typing, so the note has arrived when "x" is read. Escape
    // does not end the edit then; the Return after it does, with 67 kept.
    platform::scriptIdle(2);
    scriptKeys("x");  // ignored once a note was played
    scriptKey(keys::Escape);
    scriptKey(keys::Return);
    EXPECT_EQ(views::editKeyField(spot(), key, false), keys::Return);
    EXPECT_EQ(key, 67);
    EXPECT_FALSE(midi::keyCapture.isOn);
}

// Clock (0xF8), a controller and active sensing (0xFE) are not notes, so the typed A3 still
// counts: 3 * 12 + 9 = 45.
TEST_F(KeyFieldPlayed, ControllersAndClockDoNotSwitchToPlayedKeys) {
    std::int16_t key = 60;
    playAtFirstIdle({0xF8, 0xB0, 1, 20, 0xFE});
    platform::scriptIdle(2);
    scriptKeys("A3");
    scriptKey(keys::Return);
    EXPECT_EQ(views::editKeyField(spot(), key, false), keys::Return);
    EXPECT_EQ(key, 45);
}

TEST_F(KeyFieldPlayed, QuitSwitchesCaptureOff) {
    std::int16_t key = 60;
    platform::scriptQuit();
    EXPECT_EQ(views::editKeyField(spot(), key, false), 0);
    EXPECT_EQ(key, 60);
    EXPECT_FALSE(midi::keyCapture.isOn);
}

TEST_F(KeyFieldPlayed, WithoutMemoryForTheCaptureTheValueStays) {
    std::vector<store::Handle> filler;
    for (const std::uint32_t bytes : {4096u, 16u})
        for (store::Handle h; store::isLiveHandle(h = store::allocateBlock(bytes));)
            filler.push_back(h);
    std::int16_t key = 60;
    scriptKey(keys::Return);  // acknowledges the error box
    EXPECT_EQ(views::editKeyField(spot(), key, false), 0);
    EXPECT_TRUE(wasReported("Not enough memory"));
    EXPECT_EQ(key, 60);
    for (store::Handle h : filler) store::releaseBlock(h);
}

}  // namespace
}  // namespace tram::test
