/*
 * Lets the user edit an event filter in a dialog. editFilter splits the filter into the copies in
 * filterDialog, runs the dialog on pointers into them, and putBack rebuilds the filter from them.
 * Working on copies lets wheel and channel bounds appear shifted and durations appear unsigned.
 * The Reset button refills the same copies while the dialog is open. Since there is one set of
 * copies, two of these dialogs cannot be open at once.
 */
#include "app/event_filter_dialog.h"

#include <array>
#include <cstdint>

#include "platform/state_reset.h"
#include "screen/dialog.h"

namespace tram::app {

namespace {

using namespace std::literals;
using screen::DialogItem;
namespace ef = edit;

constexpr int kWheelCentre = 8192;

// What the dialog's items edit.
struct FilterCopies {
    std::array<std::int16_t, 8> kinds{};  // one per kind bit; the last two are not shown
    std::array<std::int16_t, ef::kCriterionCount> isNot{};
    std::array<std::int16_t, ef::kCriterionCount> min{};  // wheel less 8192, channel from 1
    std::array<std::int16_t, ef::kCriterionCount> max{};
    std::uint16_t durationMin = 0;  // the duration is unsigned
    std::uint16_t durationMax = 0;
};

// resetPressed receives just a key and an item number, so the copies it refills must be reachable
// from here rather than be local to editFilter.
struct EventFilterDialogState {
    FilterCopies shown{};
};
EventFilterDialogState filterDialog;

void resetEventFilterDialog() {
    filterDialog = {};
}
TRAM_REGISTER_RESET(100, resetEventFilterDialog);

// How a criterion is shown: the offset added to its bounds.
int shownOffset(int k) {
    // A stored wheel bound of 8192 shows as 0, and a stored 0 shows as -8192.
    if (k == ef::kWheelValue) return -kWheelCentre;
    // Channels are stored from 0, so a stored 9 shows as 10.
    if (k == ef::kChannel) return 1;
    return 0;
}

// The counterpart of putBack: an offset or cast changed in one must be changed in the other, or
// bounds would drift each time the dialog is used.
FilterCopies split(const ef::EventFilter& f) {
    FilterCopies c;
    // Spreads the bit mask into one number per check box: kinds 0x05 sets entries 0 and 2. Bits 6
    // and 7 are copied too, though no item shows them, so that putBack can restore them.
    for (std::size_t bit = 0; bit < c.kinds.size(); ++bit)
        c.kinds[bit] = static_cast<std::int16_t>((f.kinds >> bit) & 1);
    for (int k = 0; k < ef::kCriterionCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        c.isNot[i] = f.criteria[i].isNot;
        c.min[i] = static_cast<std::int16_t>(f.criteria[i].min + shownOffset(k));
        c.max[i] = static_cast<std::int16_t>(f.criteria[i].max + shownOffset(k));
    }
    // The dialog edits these two in place of the duration's entries in min and max. The cast reads
    // the stored 16 bits as unsigned, so a stored -25536 shows as 40000.
    c.durationMin = static_cast<std::uint16_t>(f.criteria[ef::kNoteDuration].min);
    c.durationMax = static_cast<std::uint16_t>(f.criteria[ef::kNoteDuration].max);
    return c;
}

// The not switches of channel, beat and tick have no item: they stay as they are.
void putBack(const FilterCopies& c, ef::EventFilter& f) {
    // The mask is rebuilt from nothing, so a cleared check box needs no step of its own. Bits
    // above 7 have no copy and end up cleared.
    f.kinds = 0;
    for (std::size_t bit = 0; bit < c.kinds.size(); ++bit)
        if (c.kinds[bit] != 0) f.kinds = static_cast<std::uint16_t>(f.kinds | (1u << bit));
    for (int k = 0; k < ef::kCriterionCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Relies on the criteria that have a not switch being numbered below kChannel.
        if (k < ef::kChannel) f.criteria[i].isNot = c.isNot[i];
        // Takes the shown offset off again: channel 10 goes back as 9, wheel 0 as 8192.
        f.criteria[i].min = static_cast<std::int16_t>(c.min[i] - shownOffset(k));
        f.criteria[i].max = static_cast<std::int16_t>(c.max[i] - shownOffset(k));
    }
    // Must follow the loop, which has just written the unedited duration bounds from min and max;
    // placed before it, the user's values would be lost. 40000 is stored as -25536, the same 16
    // bits.
    f.criteria[ef::kNoteDuration].min = static_cast<std::int16_t>(c.durationMin);
    f.criteria[ef::kNoteDuration].max = static_cast<std::int16_t>(c.durationMax);
}

int resetPressed(int buttonKey, int /*currentItem*/) {
    // Any other key returns 2 and leaves the copies alone.
    if (buttonKey != 'R' && buttonKey != 'r') return 2;
    // Assigns into the existing object, so the pointers the dialog holds stay valid and now lead
    // to the reset values, already converted for showing.
    filterDialog.shown = split(ef::resetFilter());
    return 3;
}

// The dialog's own button, on the Okay and Cancel row.
std::array<screen::Button, 1> resetButton{{{"Reset", 0, 18, 18, 1}}};

constexpr auto kCheck = screen::kCheckBox;
constexpr auto kPitch = screen::kPitchItem;
constexpr auto kSigned = screen::kSignedItem;
constexpr auto kText = screen::kStaticText;
constexpr std::int16_t kAnyOctave = 1;  // pitch items take "C?" for every C

// Legend: row, column, label, kind, lowest (pitch: any octave allowed), highest.
// Editable items in Tab order, row by row, then the static texts and the joins
// of the field boxes, which go last so they draw over the boxes' corners.
// clang-format off
const DialogItem kItems[] = {
    {3, 1, "Note", kCheck},
    {3, 17, "", kCheck}, {3, 20, "", kPitch, kAnyOctave}, {3, 27, "", kPitch, kAnyOctave},
    {3, 39, "", kCheck}, {3, 42, "", kSigned, 0, 127}, {3, 49, "", kSigned, 0, 127},
    {3, 61, "", kCheck}, {3, 64, "", screen::kUnsignedItem, 0, -1}, {3, 70, "", screen::kUnsignedItem, 0, -1},
    {5, 1, "KeyAft", kCheck},
    {5, 17, "", kCheck}, {5, 20, "", kPitch, kAnyOctave}, {5, 27, "", kPitch, kAnyOctave},
    {5, 39, "", kCheck}, {5, 42, "", kSigned, 0, 127}, {5, 49, "", kSigned, 0, 127},
    {7, 1, "Control", kCheck},
    {7, 17, "", kCheck}, {7, 20, "", kSigned, 0, 127}, {7, 27, "", kSigned, 0, 127},
    {7, 39, "", kCheck}, {7, 42, "", kSigned, 0, 127}, {7, 49, "", kSigned, 0, 127},
    {9, 1, "Patch", kCheck},
    {9, 17, "", kCheck}, {9, 20, "", kSigned, 0, 127}, {9, 27, "", kSigned, 0, 127},
    {11, 1, "Z:ChnAft", kCheck},
    {11, 17, "", kCheck}, {11, 20, "", kSigned, 0, 127}, {11, 27, "", kSigned, 0, 127},
    {13, 1, "Wheel", kCheck},
    {13, 17, "", kCheck}, {13, 20, "", kSigned, -8192, 8192}, {13, 27, "", kSigned, -8192, 8192},
    {11, 50, "Y:Chan", kSigned, 1, 16}, {11, 66, "", kSigned, 1, 16},
    {14, 50, "Beat  ", kSigned, 1, 99}, {14, 66, "", kSigned, 1, 99},
    {17, 50, "Tick  ", kSigned, 0, 479}, {17, 66, "", kSigned, 0, 479},
    {18, 18, "", screen::kButtonRow, 1, 0, resetButton},
    {1, 1, "Pass", kText},
    {1, 17, "Not", kText}, {1, 21, "Min", kText}, {1, 28, "Max", kText},
    {1, 39, "Not", kText}, {1, 43, "Min", kText}, {1, 50, "Max", kText},
    {1, 61, "Not", kText}, {1, 65, "Min", kText}, {1, 71, "Max", kText},
    {3, 14, "Key", kText}, {3, 36, "Vel", kText}, {3, 58, "Dur", kText},
    {5, 14, "Key", kText}, {5, 36, "Val", kText},
    {7, 14, "Num", kText}, {7, 36, "Val", kText},
    {9, 14, "Num", kText}, {11, 14, "Amt", kText}, {13, 14, "Val", kText},
    {2, 70, "\xc2", kText}, {4, 70, "\xc1", kText},
    {4, 20, "\xc3", kText}, {4, 27, "\xc3", kText}, {4, 42, "\xc3", kText},
    {4, 24, "\xb4", kText}, {4, 31, "\xb4", kText}, {4, 56, "\xb4", kText}, {4, 49, "\xc5", kText},
    {6, 20, "\xc3", kText}, {6, 24, "\xc1", kText}, {6, 27, "\xc5", kText}, {6, 31, "\xc1", kText},
    {6, 42, "\xc3", kText}, {6, 49, "\xc5", kText}, {6, 56, "\xb4", kText},
    {8, 20, "\xc3", kText}, {8, 27, "\xc5", kText}, {8, 34, "\xb4", kText},
    {10, 20, "\xc3", kText}, {10, 27, "\xc5", kText}, {10, 34, "\xb4", kText},
    {12, 20, "\xc3", kText}, {12, 27, "\xc5", kText}, {12, 34, "\xb4", kText},
};
// clang-format on

}  // namespace

bool editFilter(ef::EventFilter& filter, std::string_view title) {
    const screen::DialogBox box{title, 22, 79, kItems};
    FilterCopies& c = filterDialog.shown;
    c = split(filter);
    // The pointers pair with the editable items of kItems by position, 42 of each, so an item
    // added, removed or moved there needs the same change here. The button row and the static
    // texts come after them and have no pointer. Criterion 2, the duration, uses its two unsigned
    // fields, and criteria 10 to 12 have bounds but no not switch.
    const int result = screen::runDialogWithButtons(
        box, resetPressed,
        {&c.kinds[0], &c.isNot[0], &c.min[0],      &c.max[0],      &c.isNot[1], &c.min[1],
         &c.max[1],   &c.isNot[2], &c.durationMin, &c.durationMax, &c.kinds[1], &c.isNot[3],
         &c.min[3],   &c.max[3],   &c.isNot[4],    &c.min[4],      &c.max[4],   &c.kinds[2],
         &c.isNot[5], &c.min[5],   &c.max[5],      &c.isNot[6],    &c.min[6],   &c.max[6],
         &c.kinds[3], &c.isNot[7], &c.min[7],      &c.max[7],      &c.kinds[4], &c.isNot[8],
         &c.min[8],   &c.max[8],   &c.kinds[5],    &c.isNot[9],    &c.min[9],   &c.max[9],
         &c.min[10],  &c.max[10],  &c.min[11],     &c.max[11],     &c.min[12],  &c.max[12]});
    putBack(c, filter);
    return result == screen::kDialogAccepted;
}

}  // namespace tram::app
