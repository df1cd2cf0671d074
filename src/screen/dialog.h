// Dialog boxes: a centred window of labelled items (option lists, check boxes,
// times, numbers, pitches, texts, static texts, one row of the dialog's own
// buttons) with "Okay" and "Cancel". The items edit the caller's variables in
// place while the dialog runs; Cancel restores nothing, so callers that must
// keep their state on Cancel run the dialog on copies.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "screen/button.h"
#include "screen/message.h"
#include "screen/window.h"

namespace tram::screen {

enum DialogItemKind : std::int16_t {
    kOptionList = 0,    // int16 index; label: title, options, separated by '\0'
    kCheckBox = 1,      // int16 0 or 1
    kTimeItem = 2,      // uint32 tick
    kSignedItem = 3,    // int16 within first … second
    kPitchItem = 4,     // int16 note number
    kUnsignedItem = 5,  // uint16 within first … second
    kStaticText = 6,    // no variable
    kButtonRow = 7,     // no variable; the buttons report to the callback
    kTextItem = 8,      // std::string; first = minimum length, second = field width
};

struct DialogItem {
    std::uint8_t row = 0;     // in the dialog window
    std::uint8_t column = 0;  // of the label
    std::string_view label;   // its first character is the item's letter
    std::int16_t kind = kStaticText;
    std::int16_t first = 0;       // lowest value; button count; minimum text length
    std::int16_t second = 0;      // highest value; field width
    std::span<Button> buttons{};  // kind 7
};

struct DialogBox {
    std::string_view title;  // on the top frame line; may be empty
    std::uint8_t rows = 0;
    std::uint8_t columns = 0;  // raised to 21
    std::span<const DialogItem> items{};
};

// One per item of a kind other than 6 and 7, in item order.
using DialogValue = std::variant<std::int16_t*, std::uint16_t*, std::uint32_t*, std::string*>;

// Answers: 0 end as cancelled, 1 end as accepted, 3 redraw the values, else go on.
using DialogCallback = int (*)(int buttonKey, int currentItem);

inline constexpr int kOkayCode = -100;
inline constexpr int kCancelCode = -101;
inline constexpr int kMinimumDialogWidth = 21;

// 13 accepted, 0 cancelled (also when it cannot be shown).
int runDialog(const DialogBox& dialog, std::initializer_list<DialogValue> values);
int runDialogWithButtons(const DialogBox& dialog, DialogCallback callback,
                         std::initializer_list<DialogValue> values);
// Rewrites every item's value from its variable, in the running dialog.
void redrawDialogValues();

// Pitch items: the key-number editor and name the views supply; until then a
// three-character typed field read through parse (-1: no pitch). An item whose
// `first` is not 0 lets the editor take the any-octave form.
struct PitchFieldHooks {
    std::string (*name)(int key) = nullptr;
    int (*parse)(std::string_view text) = nullptr;
    int (*edit)(const FieldSpot& spot, std::int16_t& key, bool allowAnyOctave) = nullptr;
};
void setPitchFieldHooks(const PitchFieldHooks& hooks);

// Geometry, for owners and tests.
int dialogWidth(const DialogBox& dialog);
// The item nearest to the current one in the direction of the key (Up, Down,
// Left, Right), or current when there is none.
int nearestItem(std::span<const DialogItem> items, int current, int key);

}  // namespace tram::screen
