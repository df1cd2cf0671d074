/*
 * Runs the transform dialogs and hands their answers to the edit functions. A command starts From
 * and Thru at the markers, lets the dialog write into transformDialogs, checks the range and has
 * chooseEvents fill a selection. Only then does it call prepareTransform, make the edit and pass
 * the outcome to finishTransform. Each step can end the command, so a dialog closed early or a
 * refused range leaves the events as they were. The edited range lives in a local Range and is not
 * written back to the markers, while the other answers stay in the shared state for the next use.
 */
#include "app/transform_dialogs.h"

#include <string_view>

#include "app/edit_command_steps.h"
#include "edit/transforms.h"
#include "platform/error_report.h"
#include "platform/state_reset.h"
#include "screen/dialog.h"
#include "screen/message.h"
#include "screen/sound.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/pitch_names.h"

namespace tram::app {

using namespace std::literals;
using screen::DialogItem;

// One instance serves all the commands. Those that offer an event filter each have their own flag
// here, so ticking the box in Slide does not tick it in Quantize.
TransformDialogsState transformDialogs;

void resetTransformDialogs() {
    transformDialogs = {};
}
TRAM_REGISTER_RESET(100, resetTransformDialogs);

namespace {

// The first string is the heading, and the eleven after it are choices 0 to 10. The sv suffix
// keeps the length, since a conversion from a plain literal would stop at the first zero byte. The
// literal is broken before "4:", "6:" and "3:" because "\0" directly followed by an octal digit
// would be read as one escape, such as "\04", and both the separator and the digit would be lost.
constexpr std::string_view kResolutionChoices =
    "Resolution:\0Whole\0Half\0Quarter\0"
    "4: Quarter (3)\0Eighth\0"
    "8: 8th (3)\0Sixteenth\0"
    "6: 16th (3)\0Thirty-second\0"
    "3: 32nd (3)\0Other...\0"sv;
// Each resolution divides a whole note, 4 x the timebase; the last choice asks.
constexpr int kResolutionDivisors[] = {1, 2, 4, 6, 8, 12, 16, 24, 32, 48};
// Index of the last choice, one past the ten divisors. A resolution added to the list needs its
// divisor at the same position, and this number must move with it, or the lookup in
// chosenResolution goes wrong.
constexpr int kOtherResolution = 10;

// The dialog's own copy of the time range, in ticks.
struct Range {
    store::Tick from = 0;
    store::Tick thru = 0;
};

Range markerRange() {
    return {time::markers.from, time::markers.thru};
}

// Values pair with the dialog's items by position, so the list must have the same order and length
// as the item array. Any result but kDialogAccepted counts as a refusal.
bool isAccepted(const screen::DialogBox& box, std::initializer_list<screen::DialogValue> values) {
    return screen::runDialog(box, values) == screen::kDialogAccepted;
}

// The resolution the choice stands for; nothing when "Other..." was cancelled.
std::optional<std::uint16_t> chosenResolution() {
    TransformDialogsState& s = transformDialogs;
    // Choice 2 (Quarter) has divisor 4 and gives exactly one timebase; choice 3, its triplet, has
    // divisor 6 and gives two thirds of one. Only choice 10 skips the table, which has no entry
    // for it.
    if (s.resolutionChoice != kOtherResolution)
        return static_cast<std::uint16_t>(
            4 * time::kTimebase /
            kResolutionDivisors[static_cast<std::size_t>(s.resolutionChoice)]);
    // The upper limit is the largest value the signed 16-bit field holds, and the lower one rules
    // out a resolution of zero. The number stays in the state and is there the next time
    // "Other..." is chosen.
    if (screen::promptNumber(s.customResolution, "Enter resolution in ticks...", 1, 32767) !=
        screen::kDialogAccepted)
        return std::nullopt;
    return static_cast<std::uint16_t>(s.customResolution);
}

}  // namespace

void quantizeCommand() {
    TransformDialogsState& s = transformDialogs;
    static constexpr DialogItem kItems[] = {
        {2, 3, kResolutionChoices, screen::kOptionList},
        {3, 26, "Starting times", screen::kCheckBox},
        {4, 26, "Durations", screen::kCheckBox},
        {6, 26, "Use event filter...", screen::kCheckBox},
        {9, 26, "From:", screen::kTimeItem},
        {12, 26, "Thru:", screen::kTimeItem},
    };
    static constexpr screen::DialogBox kDialog{"Quantize", 20, 55, kItems};
    Range r = markerRange();
    if (!isAccepted(kDialog, {&s.resolutionChoice, &s.quantizeStarts, &s.quantizeDurations,
                              &s.quantizeUsesFilter, &r.from, &r.thru}))
        return;
    // "Other..." opens its prompt here, before the range is checked, so the user may type a
    // resolution and still have the range refused.
    const std::optional<std::uint16_t> resolution = chosenResolution();
    if (!resolution || !isRangeAccepted(r.from, r.thru)) return;
    // With neither box ticked there is nothing to quantize, and the command ends without a
    // message, before any events are chosen.
    if (s.quantizeStarts == 0 && s.quantizeDurations == 0) return;
    edit::Selection sel;
    // The order in this condition matters: prepareTransform runs only once chooseEvents has
    // succeeded, so giving up on the choice prepares nothing. The other commands rely on the same
    // short circuit or on a separate return.
    if (!chooseEvents(sel, r.from, r.thru, s.quantizeUsesFilter != 0,
                      "Indicate which events to quantize") ||
        !prepareTransform("Quantize"))
        return;
    finishTransform(
        edit::quantizeEvents(sel, *resolution, s.quantizeStarts != 0, s.quantizeDurations != 0));
}

void lengthCommand() {
    TransformDialogsState& s = transformDialogs;
    static constexpr DialogItem kItems[] = {
        {2, 2, "Starting times", screen::kCheckBox},
        {3, 2, "Durations (notes only)", screen::kCheckBox},
        {5, 2, "Percent of original value?", screen::kSignedItem, 1, 32767},
        {7, 2, "Use event filter...", screen::kCheckBox},
        {11, 2, "From:", screen::kTimeItem},
        {11, 25, "Thru:", screen::kTimeItem},
    };
    static constexpr screen::DialogBox kDialog{"Change event times", 18, 60, kItems};
    Range r = markerRange();
    if (!isAccepted(kDialog, {&s.lengthStarts, &s.lengthDurations, &s.percent, &s.lengthUsesFilter,
                              &r.from, &r.thru}))
        return;
    if (!isRangeAccepted(r.from, r.thru)) return;
    // Unlike Quantize, an empty choice is reported here. The test follows the range check, so a
    // bad range is dealt with first.
    if (s.lengthStarts == 0 && s.lengthDurations == 0) {
        reportError("Nothing for me to do", "(Thanks for the break!)");
        return;
    }
    edit::Selection sel;
    if (!chooseEvents(sel, r.from, r.thru, s.lengthUsesFilter != 0,
                      "Enter criteria for events to be changed") ||
        !prepareTransform("Length"))
        return;
    // The dialog's limits of 1 to 32767 keep the signed percentage positive, so the cast does not
    // change it.
    finishTransform(edit::lengthEvents(sel, static_cast<std::uint16_t>(s.percent),
                                       s.lengthStarts != 0, s.lengthDurations != 0));
}

void slideCommand() {
    TransformDialogsState& s = transformDialogs;
    // Amount comes first in the array although Units is drawn a row higher; the value list follows
    // the array, not the screen. After the heading "Units", Measures is choice 0 and Ticks is
    // choice 1.
    static constexpr DialogItem kItems[] = {
        {3, 2, "Amount:", screen::kSignedItem, -32767, 32767},
        {2, 25, "Units\0Measures\0Ticks\0"sv, screen::kOptionList},
        {7, 2, "Use event filter...", screen::kCheckBox},
        {10, 2, "From:", screen::kTimeItem},
        {10, 25, "Thru:", screen::kTimeItem},
    };
    static constexpr screen::DialogBox kDialog{"Slide", 16, 60, kItems};
    Range r = markerRange();
    if (!isAccepted(kDialog,
                    {&s.slideAmount, &s.slideUnits, &s.slideUsesFilter, &r.from, &r.thru}) ||
        !isRangeAccepted(r.from, r.thru))
        return;
    // Worked out once from the accepted From, so that canSlide judges the very shift that
    // slideEvents applies. The last argument is true when the amount is in measures.
    const std::int64_t shift = edit::slideTicks(r.from, s.slideAmount, s.slideUnits == 0);
    edit::Selection sel;
    if (!chooseEvents(sel, r.from, r.thru, s.slideUsesFilter != 0,
                      "Indicate which events to slide"))
        return;
    // Tested on the whole selection before prepareTransform: a slide that cannot be done ends with
    // a beep, with nothing prepared and no event moved.
    if (!edit::canSlide(sel, shift)) {
        screen::beep();
        return;
    }
    if (!prepareTransform("Slide")) return;
    finishTransform(edit::slideEvents(sel, shift));
}

void retrogradeCommand() {
    TransformDialogsState& s = transformDialogs;
    static constexpr DialogItem kItems[] = {
        {2, 2, "Use event filter...", screen::kCheckBox},
        {5, 2, "From:", screen::kTimeItem},
        {8, 2, "Thru:", screen::kTimeItem},
    };
    static constexpr screen::DialogBox kDialog{"Retrograde", 15, 35, kItems};
    Range r = markerRange();
    if (!isAccepted(kDialog, {&s.retrogradeUsesFilter, &r.from, &r.thru}) ||
        !isRangeAccepted(r.from, r.thru))
        return;
    edit::Selection sel;
    if (!chooseEvents(sel, r.from, r.thru, s.retrogradeUsesFilter != 0,
                      "Enter criteria for retrograded events") ||
        !prepareTransform("Retrograde"))
        return;
    // The range serves only to choose the events; the edit itself receives nothing but the
    // selection.
    finishTransform(edit::retrogradeEvents(sel));
}

void pitchTransposeCommand() {
    TransformDialogsState& s = transformDialogs;
    static constexpr DialogItem kItems[] = {
        {3, 2, "Amount:", screen::kSignedItem, -127, 127},
        {2, 30, "Harmonic math", screen::kCheckBox},
        {4, 30, "Use event filter", screen::kCheckBox},
        {7, 2, "From:", screen::kTimeItem},
        {7, 30, "Thru:", screen::kTimeItem},
    };
    static constexpr screen::DialogBox kDialog{"Transpose note pitches", 15, 60, kItems};
    Range r = markerRange();
    // A transposition by 0 would change nothing, so it ends here, before the user is asked for
    // criteria. The limits of -127 and 127 span the distance between the lowest and highest MIDI
    // notes.
    if (!isAccepted(kDialog, {&s.transposeAmount, &s.isHarmonic, &s.transposeUsesFilter, &r.from,
                              &r.thru}) ||
        !isRangeAccepted(r.from, r.thru) || s.transposeAmount == 0)
        return;
    edit::Selection sel;
    if (!chooseEvents(sel, r.from, r.thru, s.transposeUsesFilter != 0,
                      "Supply transposition criteria") ||
        !prepareTransform("Pitch transpose"))
        return;
    // The tonic is read from the current key signature at this moment and passed along whether or
    // not harmonic math is ticked.
    finishTransform(
        edit::transposeEvents(sel, s.transposeAmount, s.isHarmonic != 0, time::keySignature.tonic));
}

void velocityScaleCommand() {
    TransformDialogsState& s = transformDialogs;
    static constexpr DialogItem kItems[] = {
        {2, 3, "Starting velocity:", screen::kUnsignedItem, 0, 127},
        {5, 3, "Ending velocity:  ", screen::kUnsignedItem, 0, 127},
        {2, 35, "From time:", screen::kTimeItem},
        {5, 35, "Thru time:", screen::kTimeItem},
        {8, 35, "Use event filter...", screen::kCheckBox},
    };
    static constexpr screen::DialogBox kDialog{"Velocity scale", 15, 70, kItems};
    Range r = markerRange();
    if (!isAccepted(kDialog,
                    {&s.firstVelocity, &s.lastVelocity, &r.from, &r.thru, &s.velocityUsesFilter}) ||
        !isRangeAccepted(r.from, r.thru))
        return;
    edit::Selection sel;
    if (!chooseEvents(sel, r.from, r.thru, s.velocityUsesFilter != 0,
                      "Scale velocities for which note events") ||
        !prepareTransform("Velocity scale"))
        return;
    // Both velocities were limited to 0 to 127 in the dialog, so narrowing them to a byte loses
    // nothing.
    finishTransform(edit::scaleVelocities(sel, static_cast<std::uint8_t>(s.firstVelocity),
                                          static_cast<std::uint8_t>(s.lastVelocity)));
}

void controllerFillCommand() {
    TransformDialogsState& s = transformDialogs;
    static constexpr DialogItem kItems[] = {
        {2, 3, "Controller number:", screen::kUnsignedItem, 0, 127},
        {2, 35, "MIDI channel:", screen::kUnsignedItem, 1, 16},
        {5, 3, "Starting value:", screen::kUnsignedItem, 0, 127},
        {8, 3, "Ending value:  ", screen::kUnsignedItem, 0, 127},
        {5, 35, "From time:", screen::kTimeItem},
        {8, 35, "Thru time:", screen::kTimeItem},
    };
    static constexpr screen::DialogBox kDialog{"Controller fill", 17, 70, kItems};
    Range r = markerRange();
    if (!isAccepted(kDialog,
                    {&s.controller, &s.channel, &s.firstValue, &s.lastValue, &r.from, &r.thru}) ||
        !isRangeAccepted(r.from, r.thru))
        return;
    edit::Selection sel;
    // This dialog has no filter box, hence the fixed false and the empty prompt.
    if (!chooseEvents(sel, r.from, r.thru, false, "") || !prepareTransform("Controller fill"))
        return;
    // The user sees channels 1 to 16, while MIDI numbers them 0 to 15: channel 10 is passed as 9.
    // The state keeps the displayed number, so the subtraction belongs here and not in the stored
    // value.
    const edit::FillResult fill = edit::controllerFill(
        sel, {static_cast<std::uint8_t>(s.controller), static_cast<std::uint8_t>(s.channel - 1),
              static_cast<std::uint8_t>(s.firstValue), static_cast<std::uint8_t>(s.lastValue)});
    // Running out of memory does not end the command. After the reports it still reaches
    // finishTransform, because part of the fill may already be in the lists.
    if (fill.isRampIncomplete) reportError("Not enough memory", "Incomplete fill");
    // Shows the message once per missing single: a count of 2 gives two reports, 0 gives none.
    for (int i = 0; i < fill.missingSingles; ++i) reportError("Not enough memory", "");
    // It deletes and inserts events: the song end and the lists change whatever it wrote.
    finishTransform({true, true});
}

}  // namespace tram::app
