/*
 * Runs the step recorder as a modal loop around one take. stepRecordCommand refreshes the
 * settings, opens the take and the window, routes incoming MIDI bytes to the take and stays in
 * runStepLoop until an action ends the session. Keys, mouse clicks and completed chords act on the
 * shared stepRecord. afterAction then hands the step time and duration to the take, raises the
 * song end and redraws, so it has to follow each action. On leaving, finish merges the take into
 * the track or discards it, and Now moves to the last step time.
 */
#include "views/step_record_window.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "midi/live_record.h"
#include "midi/recording.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_service.h"
#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "platform/virtual_mpu.h"
#include "screen/button.h"
#include "screen/colour_roles.h"
#include "screen/events.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/screen_output.h"
#include "screen/scroll_bar.h"
#include "screen/sound.h"
#include "screen/window.h"
#include "store/track_table.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/time_format.h"
#include "views/step_choices.h"
#include "views/view_framework.h"

namespace tram::views {

// Outlives the window. stepRecordCommand restarts the step time, the moved-back mark, the event
// count and the full-take mark, but not the focused list, which stays as the last use left it.
StepRecordState stepRecord;

// Puts back the member defaults together, which agree with each other: a quarter step of 120 ticks
// and a following duration of 119.
void resetStepRecord() {
    stepRecord = {};
}
TRAM_REGISTER_RESET(100, resetStepRecord);

namespace keys = platform::key_codes;

namespace {

constexpr std::string_view kModule = "steprec";
constexpr int kRows = 23;
constexpr int kColumns = 75;
constexpr int kListRow = 3;
constexpr int kSizeColumn = 2;
constexpr int kDurationColumn = 35;
constexpr int kAutoRow = 15;
constexpr int kTimeRow = 20;
constexpr int kBarRow = 21;
// Fits the std::int16_t that promptNumber fills, so casting an accepted answer back to unsigned
// leaves it unchanged.
constexpr std::uint16_t kLargestPrompted = 32766;

struct StepWindow {
    screen::Window* window = nullptr;
    screen::ScrollBar bar{};
    // The 0 after each label marks its first letter as the key letter; stepMouse compares the
    // result with those letters, 'G', 'O' and 'C', so a renamed button needs a change there too.
    std::array<screen::Button, 3> buttons{
        {{"Goto...", 0, 17, 2, 1}, {"Okay", 0, 17, 48, 2}, {"Cancel", 0, 17, 60, 1}}};
    int track = -1;
};

// ---- Drawing -------------------------------------------------------------------------------

void drawList(const StepWindow& w, int column, int items, int chosen, bool isFocused) {
    // Colours are swapped before and after the chosen row of the focused list. The swaps must stay
    // paired, or the rows after it would be drawn in the wrong colours.
    for (int i = 0; i < items; ++i) {
        const bool isChosen = i == chosen;
        if (isChosen && isFocused) screen::swapWindowColours(w.window);
        // choiceName returns a view, which need not end in a null character, while %s needs one;
        // hence the temporary string.
        screen::printAt(w.window, kListRow + i, column + 2, "%c %-22s", isChosen ? '\x10' : ' ',
                        std::string(choiceName(i)).c_str());
        if (isChosen && isFocused) screen::swapWindowColours(w.window);
    }
}

void drawValues(StepWindow& w) {
    const StepRecordState& s = stepRecord;
    // The fixed widths wipe what a longer value left behind: 120 printed over 32766 fills all five
    // places and leaves no stray digits.
    screen::printAt(w.window, 2, kSizeColumn, "Step size: %-5u", s.stepSize);
    screen::printAt(w.window, 2, kDurationColumn, "Duration: %-5u", s.duration);
    // Item numbers start at 0, so the counts are the last choice plus one: 11 sizes and 12
    // durations, since a step size cannot follow itself.
    drawList(w, kSizeColumn, kOtherChoice + 1, s.sizeChoice, !s.isDurationFocused);
    drawList(w, kDurationColumn, kFollowChoice + 1, s.durationChoice, s.isDurationFocused);
    screen::printAt(w.window, kAutoRow, 4, "[%c] Auto advance", s.isAutoAdvance ? 'X' : ' ');
    screen::printAt(w.window, kTimeRow, 31, "%-14s", time::formatTime(s.stepTime).c_str());
    // The range goes before the value because afterAction may just have raised the song end to the
    // new step time.
    screen::setScrollRange(w.bar, store::trackTable.songEnd);
    screen::setScrollValue(w.bar, s.stepTime);
    screen::refreshWindow(w.window);
}

// On failure this destroys whatever it had already created, so the caller must not call
// closeWindow as well.
bool openWindow(StepWindow& w) {
    const screen::RoleColours colours = screen::roleColours(screen::ColourUse::DialogBoxes);
    // Centred: on an 80-column screen the left edge is (80 - 75) / 2 = 2.
    w.window =
        screen::createWindow(kRows, kColumns, 0, (screen::screenOutput.columns - kColumns) / 2);
    if (w.window == nullptr) return false;
    screen::setWindowColours(w.window, colours.normal, colours.background);
    screen::clearWindow(w.window);
    screen::frameWindow(w.window, 'd', 0);
    screen::setCursor(w.window, 0, 26);
    screen::writeRaw(w.window, "\xB5Step-entry recording\xC6");
    if (screen::createButtons(w.window, w.buttons, colours.highlighted, colours.normal) == 0) {
        screen::destroyWindow(w.window);
        return false;
    }
    if (screen::createScrollBar(w.window, w.bar, kBarRow, 2, kBarRow, 72, colours.normal,
                                colours.background) == 0) {
        screen::destroyButtons(w.buttons);
        screen::destroyWindow(w.window);
        return false;
    }
    return true;
}

void closeWindow(StepWindow& w) {
    // The bar and the buttons go before the window they were created on, the reverse of the order
    // in openWindow.
    screen::destroyScrollBar(w.bar);
    screen::destroyButtons(w.buttons);
    screen::destroyWindow(w.window);
    screen::redrawScreen();
}

// ---- Choices -------------------------------------------------------------------------------

std::uint16_t promptedValue(std::string_view label, std::uint16_t current) {
    auto value = static_cast<std::int16_t>(current);
    // The prompt works on a copy, so when it returns 0 the caller gets back the value it already
    // had.
    if (screen::promptNumber(value, label, 0, kLargestPrompted) == 0) return current;
    return static_cast<std::uint16_t>(value);
}

void chooseSize(int choice) {
    // The choice is stored before the prompt runs. Leaving the prompt without accepting therefore
    // still selects "Other...", with the old step size.
    StepRecordState& s = stepRecord;
    s.sizeChoice = choice;
    s.stepSize =
        choice == kOtherChoice ? promptedValue("Step size:", s.stepSize) : noteValueTicks(choice);
    // A following duration is stored as a number, so it has to be worked out again whenever the
    // step size changes: 240 gives 239, and 0 gives 1.
    if (s.durationChoice == kFollowChoice) s.duration = followedDuration(s.stepSize);
}

void chooseDuration(int choice) {
    StepRecordState& s = stepRecord;
    s.durationChoice = choice;
    if (choice == kFollowChoice)
        s.duration = followedDuration(s.stepSize);
    else if (choice == kOtherChoice)
        s.duration = promptedValue("Duration:", s.duration);
    else
        s.duration = noteValueTicks(choice);
}

// Up, Down (wrapping), Home and End on the focused list.
bool listKey(int key) {
    StepRecordState& s = stepRecord;
    // The count sets where the keys wrap: Down on item 10 goes to 0 in the size list but to 11 in
    // the duration list.
    const int count = s.isDurationFocused ? kFollowChoice + 1 : kOtherChoice + 1;
    const int choice =
        choiceAfterKey(s.isDurationFocused ? s.durationChoice : s.sizeChoice, count, key);
    // False lets stepKey beep for a key that means nothing here. A key that lands on item 10 opens
    // the number prompt at once, just as a click on it does.
    if (choice < 0) return false;
    if (s.isDurationFocused)
        chooseDuration(choice);
    else
        chooseSize(choice);
    return true;
}

// ---- The step time -------------------------------------------------------------------------

void click(bool isAccent) {
    const platform::ClickSettings c{};
    // 0x90 is the MIDI note-on status, with the channel in its low four bits: channel value 9
    // gives 0x99.
    const auto status = static_cast<std::uint8_t>(0x90 | c.channel);
    const std::uint8_t key = isAccent ? c.accentKey : c.beatKey;
    const std::uint8_t on[] = {status, key, isAccent ? c.accentVelocity : c.beatVelocity};
    // A note-on with velocity 0 counts as a note-off in MIDI, so the click ends at once and no
    // note is left sounding.
    const std::uint8_t off[] = {status, key, 0};
    mpu::mpuSendChannelMessage(on);
    mpu::mpuSendChannelMessage(off);
}

void moveTo(store::Tick t) {
    // Every change of the step time within the loop comes through here, which keeps it at or below
    // kMaxEventTime. Callers that step back compare with the step size first, so the subtraction
    // cannot pass below 0.
    StepRecordState& s = stepRecord;
    if (t > store::kMaxEventTime) {
        screen::beep();
        t = store::kMaxEventTime;
    }
    // Notes played after a backward move are stored behind later ones, so the mark stays set for
    // the rest of the session and makes finish sort the take.
    if (t < s.stepTime) s.hasMovedBack = true;
    s.stepTime = t;
}

// The count is taken at every advance, moved or not: a step size of 0 with Auto advance
// would otherwise advance for ever.
void advance() {
    moveTo(stepRecord.stepTime + stepRecord.stepSize);
    stepRecord.eventsAtStep = midi::takeWritten();
}

// After every action: the recorder takes the time and duration, the song end follows.
void afterAction(StepWindow& w, store::Tick before) {
    StepRecordState& s = stepRecord;
    // Sent even when the time has not moved, because the action may have changed the duration
    // alone.
    midi::setTakeTime(s.stepTime, s.duration);
    if (s.stepTime != before) {
        // The song end only grows here; stepping back does not lower it. The 1 keeps the scroll
        // range from being empty in an empty song at time 0.
        store::trackTable.songEnd =
            std::max<store::Tick>({store::trackTable.songEnd, s.stepTime, 1});
        // Covers moves that do not go through advance, such as Goto or the scroll bar. Without it,
        // notes stored at the old position would count as a finished chord at the new one.
        s.eventsAtStep = midi::takeWritten();
    }
    // The take stays full, so the mark limits the double beep to once per session instead of once
    // per action.
    if (midi::takeFull() && !s.hasBeepedFull) {
        s.hasBeepedFull = true;
        screen::beep();
        screen::beep();
    }
    drawValues(w);
}

void scrollAction(const StepWindow& w, int result) {
    StepRecordState& s = stepRecord;
    switch (result) {
        case screen::kScrollLineBack:
            // A step that would pass the start is not taken at all: at time 60 with a step size of
            // 120 the position stays at 60.
            if (s.stepTime >= s.stepSize) moveTo(s.stepTime - s.stepSize);
            return;
        case screen::kScrollLineForward:
            // Advances without the click that Space and '+' give.
            return advance();
        case screen::kScrollPageBack:
            return moveTo(time::previousMeasurePosition(s.stepTime));
        case screen::kScrollPageForward:
            return moveTo(time::nextMeasure(s.stepTime));
        case screen::kScrollAtStart:
            return moveTo(0);
        case screen::kScrollAtEnd:
            return moveTo(store::trackTable.songEnd);
        case screen::kScrollDragged:
            return moveTo(w.bar.value);
        default:
            return;
    }
}

// Stay keeps the loop running, Keep merges the take into the track and Abandon discards it.
enum class Outcome { Stay, Keep, Abandon };

// Escape or Cancel: with events stored, only after a yes.
Outcome abandon() {
    // An answer other than 1 returns to the window, so closing the question without a yes loses
    // nothing.
    if (midi::takeWritten() == 0) return Outcome::Abandon;
    return screen::askYesNo("Sure you want to abandon everything?", 0) == 1 ? Outcome::Abandon
                                                                            : Outcome::Stay;
}

void gotoPrompt() {
    std::uint32_t t = stepRecord.stepTime;
    if (screen::promptTime(t, "Goto time:") != 0) {
        // Set for a jump in either direction; after a forward jump the cost is at most a sort that
        // was not needed.
        stepRecord.hasMovedBack = true;
        moveTo(t);
    }
}

// The keys of the window's table; anything else goes to the focused list.
Outcome stepKey(int key) {
    StepRecordState& s = stepRecord;
    switch (key) {
        case keys::Tab:
        case keys::ShiftTab:
        case keys::Left:
        case keys::Right:
            // With just two lists, moving left or right, or tabbing either way, comes to the same
            // switch.
            s.isDurationFocused = !s.isDurationFocused;
            break;
        case keys::AltS:
            s.isDurationFocused = false;
            break;
        case keys::AltD:
            s.isDurationFocused = true;
            break;
        case ' ':
        case '+':
            click(false);
            advance();
            break;
        case '-':
            if (s.stepTime >= s.stepSize) moveTo(s.stepTime - s.stepSize);
            break;
        case 'A':
        case 'a':
        case keys::AltA:
            s.isAutoAdvance = !s.isAutoAdvance;
            break;
        case 'G':
        case 'g':
        case keys::F5:
            gotoPrompt();
            break;
        case keys::CtrlHome:
            moveTo(0);
            break;
        case keys::CtrlEnd:
            moveTo(store::trackTable.songEnd);
            break;
        case keys::CtrlPgUp:
            moveTo(time::previousMeasurePosition(s.stepTime));
            break;
        case keys::CtrlPgDn:
            moveTo(time::nextMeasure(s.stepTime));
            break;
        case keys::Return:
            return Outcome::Keep;
        case keys::Escape:
        case keys::Quit:
            // Quit leaves at once and drops the take; Escape goes through the question in abandon.
            return key == keys::Quit ? Outcome::Abandon : abandon();
        default:
            if (!listKey(key)) screen::beep();
            break;
    }
    return Outcome::Stay;
}

// A click on a list item, the check box, the scroll bar or a button.
Outcome stepMouse(StepWindow& w) {
    const int row = screen::mouseRowIn(w.window, 0);
    const int column = screen::mouseColumnIn(w.window, 0);
    // The bar's row is handled first and returns, so a click there never reaches the buttons or
    // the lists.
    if (row == kBarRow) {
        scrollAction(w, screen::scrollBarClick(w.bar));
        return Outcome::Stay;
    }
    const int button = screen::trackButtons(w.buttons);
    if (button == 'G') gotoPrompt();
    if (button == 'O') return Outcome::Keep;
    if (button == 'C') return abandon();
    // Any button, Goto included, has used up the click. The code below handles clicks that hit
    // none.
    if (button != 0) return Outcome::Stay;
    screen::waitForMouseRelease();
    // Row 3 is item 0 and row 13 is item 10, "Other..."; row 14 is item 11, which only the
    // duration list has.
    const int item = row - kListRow;
    // No return is needed after the toggle: row 15 gives item 12, which is past the end of both
    // lists, so nothing is chosen below.
    if (row == kAutoRow) stepRecord.isAutoAdvance = !stepRecord.isAutoAdvance;
    if (item < 0 || column < 0) return Outcome::Stay;
    if (column < kDurationColumn && item <= kOtherChoice) {
        stepRecord.isDurationFocused = false;
        chooseSize(item);
    } else if (column >= kDurationColumn && item <= kFollowChoice) {
        stepRecord.isDurationFocused = true;
        chooseDuration(item);
    }
    return Outcome::Stay;
}

// Advances by itself once a chord is complete: events came since the step and no key is held.
bool isChordComplete() {
    // With 4 events counted at the step and 7 written now, the step is complete once the last key
    // is up. advance then sets the count to 7, so the test fails until more notes arrive.
    return stepRecord.isAutoAdvance && midi::takeWritten() > stepRecord.eventsAtStep &&
           mpu::heldNotes() == 0;
}

Outcome runStepLoop(StepWindow& w) {
    drawValues(w);
    for (;;) {
        // Taken afresh on each pass, so afterAction can tell whether this action moved the step
        // time.
        const store::Tick before = stepRecord.stepTime;
        Outcome outcome = Outcome::Stay;
        // Tested before the event queue, so a finished chord moves the step on before a waiting
        // key is handled at the old position.
        if (isChordComplete()) {
            click(true);
            advance();
        } else if (screen::pollEvent() == 0) {
            screen::waitOneTick();  // the interrupt service wakes it for a note
            // Skips afterAction, so idle ticks do not redraw the window.
            continue;
        } else {
            const int key = screen::waitEvent();
            if (key != screen::kMouseEventCode) screen::flashButton(key, w.buttons);
            outcome = key == screen::kMouseEventCode ? stepMouse(w) : stepKey(key);
        }
        // Runs before the outcome is looked at, so the last action's time and song end are in
        // place on leaving too.
        afterAction(w, before);
        if (outcome != Outcome::Stay) return outcome;
    }
}

void finish(int track, bool keep) {
    // Input in stop mode is switched off before the take is closed, the reverse of the order in
    // stepRecordCommand.
    mpu::mpuDataInStopMode(false);
    midi::closeTake();
    store::EventList take;
    // The order matters: without keep, the events are never fetched. A kept take that turns out
    // empty is dropped the same way, and the track is not touched.
    if (!keep || !midi::takeTakeList(take) || isEmpty(take)) {
        store::releaseEventList(take);
        midi::discardTake();
        return;
    }
    // Puts the take in time order before the merge; a take that only moved forward skips this.
    if (stepRecord.hasMovedBack) store::sortEventList(take);
    if (!midi::mergeTakeInto(track, take))
        reportError("Not enough memory", "Part or all of recorded material lost");
}

}  // namespace

void stepRecordCommand() {
    const int track = store::commandTrack();
    if (track < 0) return;
    StepRecordState& s = stepRecord;
    // Recomputed on every entry from the timebase.
    if (s.sizeChoice < kOtherChoice) s.stepSize = noteValueTicks(s.sizeChoice);
    // Must come after the step size above, which a following duration is derived from. With
    // "Other..." neither value is touched, so a prompted number survives from one use to the next.
    if (s.durationChoice == kFollowChoice)
        s.duration = followedDuration(s.stepSize);
    else if (s.durationChoice < kOtherChoice)
        s.duration = noteValueTicks(s.durationChoice);
    s.stepTime = time::nowTick();
    s.hasMovedBack = false;
    s.eventsAtStep = 0;
    s.hasBeepedFull = false;
    // The song end is computed afresh, then raised to cover a step time beyond the last event, so
    // the scroll bar can show that position.
    store::trackTable.songEnd = std::max<store::Tick>({store::computeSongEnd(), s.stepTime, 1});
    const std::uint32_t capacity =
        midi::takeCapacity(store::trackTable.tracks[static_cast<std::size_t>(track)].events.count);
    // A capacity that is too small is refused before openTake is tried, so there is nothing to
    // undo on this path.
    if (capacity < midi::kSmallestTake || !midi::openTake(s.stepTime, capacity, true, s.duration)) {
        reportError("Not enough memory");
        return;
    }
    StepWindow w;
    w.track = track;
    if (!openWindow(w)) {
        // The take is already open when the window fails, so it has to be closed and discarded
        // here.
        midi::closeTake();
        midi::discardTake();
        internalError("Out of window memory", kModule, __LINE__);
        return;
    }
    // The handler is in place before input in stop mode is switched on, so the first byte has
    // somewhere to go.
    mpu::setRecordByteHandler(midi::recorderByte);
    mpu::mpuClearRecordCounter();
    mpu::mpuDataInStopMode(true);
    // Paired with popEventMask below, which gives the caller its own mask back after the loop.
    screen::pushEventMask();
    screen::setEventMask(screen::kEventKey | screen::kEventLeftPress);
    const Outcome outcome = runStepLoop(w);
    screen::popEventMask();
    finish(track, outcome == Outcome::Keep);
    closeWindow(w);
    // Now moves to the last step time even when the take was abandoned.
    time::setNow(s.stepTime);
    noteWorkChanged(true);
    redrawActiveView();
}

}  // namespace tram::views
