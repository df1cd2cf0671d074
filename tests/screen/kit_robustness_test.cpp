// Random input never crashes a modal box or keeps it from ending: whatever the
// keys and clicks, each box returns (at the latest when the script runs dry and
// the input turns into Quit) and leaves no window of its own behind.
#include <gtest/gtest.h>

#include <random>

#include "kit_fixture.h"
#include "screen/dialog.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/message.h"

namespace tram::screen {
namespace {

using namespace std::literals;
namespace keys = platform::key_codes;

// Keys that move, edit, leave or open things, and characters that suit number, time and text
// fields. Quit is not among them, so it reaches a box only when the script has run dry.
constexpr int kKeyPool[] = {keys::Return,
                            keys::Escape,
                            keys::Up,
                            keys::Down,
                            keys::Left,
                            keys::Right,
                            keys::Tab,
                            keys::ShiftTab,
                            keys::Home,
                            keys::End,
                            keys::PgUp,
                            keys::PgDn,
                            keys::Backspace,
                            keys::Del,
                            keys::CtrlT,
                            keys::CtrlU,
                            keys::CtrlA,
                            keys::CtrlF,
                            keys::AltL,
                            keys::AltM,
                            keys::AltC,
                            keys::F5,
                            keys::F9,
                            ' ',
                            '-',
                            '+',
                            '0',
                            '7',
                            'x',
                            'M',
                            '.',
                            ':'};

// Appends random steps to the script without running any. The generator comes by reference, so
// each call goes on where the last one stopped and the rounds differ. A fixed seed repeats the run
// on one toolchain; another library may map the same generator output to different steps, because
// the standard leaves the distribution's method open.
void scriptNoise(std::mt19937& rng, int steps) {
    // With 32 keys in the pool, k runs from 0 to 35: 0 to 31 are keys, 32 is a click, and 33 to 35
    // are idle ticks.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kKeyPool)) + 3);
    // The whole 25 by 80 screen, so clicks fall outside the box as well as on it.
    std::uniform_int_distribution<int> row(0, 24), column(0, 79);
    for (int i = 0; i < steps; ++i) {
        const int k = pick(rng);
        if (k < static_cast<int>(std::size(kKeyPool)))
            platform::scriptKey(kKeyPool[k]);
        else if (k == static_cast<int>(std::size(kKeyPool)))
            platform::scriptClick(row(rng), column(rng));
        else
            platform::scriptIdle(1);
    }
}

class Robustness : public test::KitTest {
  protected:
    // Walks the top-level list; the same count before and after a box means that it took its
    // window away.
    int windowCount() {
        int n = 0;
        for (Window* w = windows.topLevel; w; w = w->next) ++n;
        return n;
    }
};

TEST_F(Robustness, RandomInputAlwaysEndsADialog) {
    std::mt19937 rng(20261222);
    Button own[] = {{"Go", 0, 13, 30, 1}};
    // The sv suffix keeps the whole list of options: a plain C string would end at the first
    // embedded zero.
    const DialogItem items[] = {{2, 3, "Mode\0One\0Two\0Three\0"sv, kOptionList},
                                {2, 24, "Loop", kCheckBox},
                                {4, 24, "Shift", kSignedItem, -48, 48},
                                {7, 24, "Channel", kUnsignedItem, 1, 16},
                                {10, 3, "Start", kTimeItem},
                                {10, 28, "Name", kTextItem, 1, 8},
                                {13, 30, "", kButtonRow, 1, 0, own}};
    const DialogBox box{"Noise", 18, 60, items};
    const int before = windowCount();
    int accepted = 0, cancelled = 0;
    for (int round = 0; round < 60; ++round) {
        std::int16_t mode = 0, loop = 0, shift = 0;
        // Starts at 1, not 0, because the range check below also applies to a cancelled round.
        std::uint16_t channel = 1;
        std::uint32_t start = 0;
        std::string name = "abc";
        scriptNoise(rng, 40);
        // The value pointers follow the order of the items, each of the type its kind stores. The
        // button row has no value, so seven items take six pointers.
        const int result = runDialogWithButtons(box, [](int, int) { return 3; },
                                                {&mode, &loop, &shift, &channel, &start, &name});
        EXPECT_TRUE(result == 0 || result == kDialogAccepted);
        (result == 0 ? cancelled : accepted)++;
        // Three options give the indexes 0 to 2. These checks hold whichever way the dialog ended,
        // so no out-of-range value may leak out on a cancel.
        EXPECT_TRUE(mode >= 0 && mode <= 2);
        EXPECT_TRUE(shift >= -48 && shift <= 48);
        EXPECT_TRUE(channel >= 1 && channel <= 16);
        EXPECT_LE(name.size(), 8u);
        EXPECT_EQ(windowCount(), before);
        platform::headlessInput.script.clear();
        platform::resetHeadlessInput();
        keyboard.keys.clear();
        // Quit is returned for ever once seen, so without this reset every later round would end
        // at its first read. Leftover script and queued keys are dropped for the same reason: a
        // round must see only its own noise.
        keyboard.isQuitSeen = false;
    }
    // The noise reaches both ends, so the rounds are not all cut short the same way.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(cancelled, 0);
}

TEST_F(Robustness, RandomInputAlwaysEndsMenusAndQuestions) {
    std::mt19937 rng(7);
    MenuItem items[4] = {{"Alpha", 0},
                         {"-", -1},
                         {"Beta", 0, "F5", keys::F5},
                         {"Gamma", 0, "", -1, 0, nullptr, false}};
    // Both menus share one item array, so the same two indexes are barred in either.
    Menu menus[2] = {{"File", items, 2}, {"Mark", items, 70}};
    MenuBar bar{menus, false, 9, 7, 0};
    ASSERT_EQ(createMenuBar(bar, 0), 1);
    // Counted after the bar is created, so whatever window it owns belongs to the baseline.
    const int before = windowCount();
    for (int round = 0; round < 60; ++round) {
        scriptNoise(rng, 25);
        // Odd rounds start with the letter of File, even ones with that of Mark.
        const int chosen = runMenuBar(bar, round % 2 ? 'f' : 'm');
        // The low byte of the result is the item index. Index 1 is the separator and 3 the item
        // built with false, and neither may be chosen; -1 means no choice.
        EXPECT_TRUE(chosen == -1 || (chosen % 256 != 1 && chosen % 256 != 3)) << chosen;
        scriptNoise(rng, 10);
        // round % 3 - 1 runs through -1, 0 and 1. Noise the menu did not use is still in the
        // script and reaches the question first.
        const int answer = askYesNo("Keep take?", round % 3 - 1);
        EXPECT_TRUE(answer >= -1 && answer <= 1);
        EXPECT_EQ(windowCount(), before);
        platform::headlessInput.script.clear();
        platform::resetHeadlessInput();
        keyboard.keys.clear();
        keyboard.isQuitSeen = false;
    }
}

}  // namespace
}  // namespace tram::screen
