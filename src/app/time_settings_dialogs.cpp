/*
 * Runs the dialogs for meter, tempo, time format, key signature and auto-save interval. Apart from
 * tempo, they let the user edit local copies and touch the song only once the dialog is accepted.
 * The tempo window has its own key loop and changes the live settings at each key, so it takes a
 * snapshot first and restores it on Escape. Two shared helpers follow a change: one marks the work
 * changed and updates the status fields, the other redraws whatever shows times.
 */
#include "app/time_settings_dialogs.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/options.h"
#include "app/song_files.h"
#include "mpu/mpu_commands.h"
#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "screen/colour_roles.h"
#include "screen/dialog.h"
#include "screen/events.h"
#include "screen/help_topics.h"
#include "screen/message.h"
#include "screen/screen_output.h"
#include "screen/status_window.h"
#include "screen/step_keys.h"
#include "screen/window.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/pitch_names.h"
#include "time/smpte.h"
#include "time/tempo_map.h"
#include "time/time_format.h"
#include "views/position_window.h"
#include "views/view_framework.h"

namespace tram::app {

namespace keys = platform::key_codes;
using namespace std::literals;

namespace {

constexpr std::string_view kModule = "tempo";
constexpr std::uint8_t kMetronomeOn = 0x83;
constexpr std::uint8_t kMetronomeOff = 0x84;

// Option list texts: the title, then one option per string.
constexpr std::string_view kDenominatorChoices =
    "Denominator\0A: 1\0B: 2\0C: 4\0D: 8\0E: 16\0F: 32\0"sv;
// The position in the list is the tonic's number, from C as 0 to B as 11, so the order must not
// change.
constexpr std::string_view kTonicChoices = "Tonic  \0C\0Db\0D\0Eb\0E\0F\0Gb\0G\0Ab\0A\0Bb\0B\0"sv;
// Here too the position is the value handed on: choice A is format 0, musical time.
constexpr std::string_view kFormatChoices =
    "Format\0"
    "A: Musical Time..........Measures:Beats:Ticks)\0"
    "B: SMPTE 24 Frames/Sec...Hours:Minutes:Seconds:Frames)\0"
    "C: SMPTE 25 Frames/Sec...Hours:Minutes:Seconds:Frames)\0"
    "D: SMPTE 29 Frames/Sec...Hours:Minutes:Seconds:Frames)\0"
    "E: SMPTE 30 Frames/Sec...Hours:Minutes:Seconds:Frames)\0"sv;

// After a change of what times read as: the markers, the views, the status window.
void timeDisplaysChanged() {
    // The marker displays are invalidated before anything is drawn, so the redraws below do not
    // show them in the old format.
    time::invalidateMarkerDisplays();
    views::updatePositionWindow(true);
    views::nowMovedRefresh();
    views::redrawActiveView();
    views::refreshActiveView();
}

void songChanged() {
    // The work is marked before the status update, because the status values include whether the
    // work has changed.
    views::noteWorkChanged();
    screen::updateStatus(screen::kStatusFileName | screen::kStatusTempo | screen::kStatusMeter |
                         screen::kStatusKey);
}

// The Settings > Tempo window while it is open.
struct TempoWindow {
    screen::Window* window = nullptr;
    // Tells which side the keys act on: false for the tempo at the left, true for the list of
    // offsets at the right.
    bool isOffsetSide = false;
    screen::RoleColours colours{};
};

// Redraws both sides from the live settings, so it needs no word of what the last key changed.
void drawTempoWindow(TempoWindow& w) {
    const time::Tick now = time::nowTick();
    screen::setWindowColours(w.window, w.colours.normal, w.colours.background);
    screen::printAt(w.window, 4, 2, "Tempo: %3d", time::tempoAtTick(now));
    const int current = store::trackTable.tempoOffsetIndex;
    // Offsets sit on every second row from row 2 and are numbered from 1: index 2 is drawn on row
    // 6 as "Offset 3". Only the selected one is highlighted.
    for (int i = 0; i < time::kTempoOffsetCount; ++i) {
        const bool isCurrent = i == current;
        screen::setWindowColours(w.window, isCurrent ? w.colours.highlighted : w.colours.normal,
                                 w.colours.background);
        screen::printAt(w.window, 2 + 2 * i, 20, "Offset %d: %s", i + 1,
                        time::relativeTempoText(store::trackTable.tempoOffsets[i]).c_str());
    }
    screen::setWindowColours(w.window, w.colours.normal, w.colours.background);
    // The cursor marks the active side: with index 2 selected it stands at row 6, column 20 on the
    // offset side, and at row 4, column 2 on the tempo side.
    screen::setCursor(w.window, w.isOffsetSide ? 2 + 2 * current : 4, w.isOffsetSide ? 20 : 2);
    screen::refreshWindow(w.window);
}

// Changes the song at once, not a copy; only the snapshot held by tempoSettingsCommand can take
// the step back.
void stepTempoSide(TempoWindow& w, int delta) {
    const time::Tick now = time::nowTick();
    if (!w.isOffsetSide) {
        time::stepTempoInForce(now, delta);  // outside 8-240 nothing changes
        return;
    }
    time::stepTempoOffset(store::trackTable.tempoOffsetIndex, delta);
}

void moveOffset(int step) {
    // The count is added before the remainder because C++ would give a negative result for -1.
    // Stepping up from index 0 thus lands on the last offset, and stepping down from the last
    // lands on 0.
    const int next = (store::trackTable.tempoOffsetIndex + step + time::kTempoOffsetCount) %
                     time::kTempoOffsetCount;
    time::selectTempoOffset(next);
}

// False when the window is to close; `isKept` then tells Return from Escape.
bool tempoWindowKey(TempoWindow& w, int key, bool& isKept) {
    // Step keys are tried before the switch, so a key that screen::stepKeyDelta recognises never
    // reaches the cases below.
    if (const std::optional<int> delta = screen::stepKeyDelta(key)) {
        stepTempoSide(w, *delta);
        return true;
    }
    switch (key) {
        case keys::Tab:
        case keys::ShiftTab:
        case keys::Left:
        case keys::Right:
            // There are just two sides, so Tab, Shift-Tab and both arrows all do the same: switch
            // to the other one.
            w.isOffsetSide = !w.isOffsetSide;
            break;
        case keys::Up:
            // On the tempo side there is no list to move through, so Up and Down do nothing there.
            if (w.isOffsetSide) moveOffset(-1);
            break;
        case keys::Down:
            if (w.isOffsetSide) moveOffset(1);
            break;
        case keys::Return:
            isKept = true;
            return false;
        case keys::Escape:
        // Quit counts as Escape: the window closes and the changes are taken back.
        case keys::Quit:
            isKept = false;
            return false;
        default:
            break;
    }
    return true;
}

// The metronome needs an interface that answered the start-up probe, and it is left alone while
// the song plays or records.
bool isMetronomeWanted() {
    return startup.isMpuPresent && !views::isPlayingOrRecording();
}

// Compares values, not keystrokes: a tempo stepped from 120 to 121 and back counts as unchanged.
bool sameTempoSettings(const time::TempoSettingsSnapshot& a, const time::TempoSettingsSnapshot& b) {
    return a.tempoAtNow == b.tempoAtNow && a.tempoOffsets == b.tempoOffsets &&
           a.currentOffset == b.currentOffset;
}

}  // namespace

void meterSettingsCommand() {
    static constexpr screen::DialogItem kItems[] = {
        {2, 2, "Numerator (BPM):", screen::kUnsignedItem, 1, time::kMaxNumerator},
        {5, 3, kDenominatorChoices, screen::kOptionList},
    };
    static constexpr screen::DialogBox kDialog{"Meter", 17, 40, kItems};
    const time::MeterEntry e = time::meterAtTick(time::nowTick());
    std::uint16_t numerator = e.numerator;
    // The exponent doubles as the option index: 2 selects "C: 4", as 2 to the power of 2 is 4.
    std::int16_t exponent = e.denominatorExponent;
    if (screen::runDialog(kDialog, {&numerator, &exponent}) != screen::kDialogAccepted) return;
    const time::MapEditResult done =
        time::setMeterInForce(time::nowTick(), static_cast<std::uint8_t>(numerator),
                              static_cast<std::uint8_t>(exponent), true);
    // Running out of memory is the only failure reported; any result but Done leaves without
    // marking the song changed.
    if (done == time::MapEditResult::OutOfMemory) reportError("Not enough memory");
    if (done != time::MapEditResult::Done) return;
    songChanged();
    timeDisplaysChanged();
}

void tempoSettingsCommand() {
    // One tick serves the snapshot, the restore and the final comparison, so all three concern the
    // same place in the tempo map.
    const time::Tick now = time::nowTick();
    const time::TempoSettingsSnapshot before = time::captureTempoSettings(now);
    TempoWindow w;
    w.colours = screen::roleColours(screen::ColourUse::DialogBoxes);
    w.window = screen::createWindow(kTempoWindowRows, kTempoWindowColumns,
                                    screen::screenOutput.rows / 2 - kTempoWindowRows / 2,
                                    screen::screenOutput.columns / 2 - kTempoWindowColumns / 2);
    // Nothing has been altered or pushed yet, so leaving here needs no clean-up.
    if (w.window == nullptr) {
        internalError("Out of window memory", kModule, __LINE__);
        return;
    }
    screen::setWindowColours(w.window, w.colours.normal, w.colours.background);
    screen::clearWindow(w.window);
    screen::frameWindow(w.window, 'd', 0);
    constexpr std::string_view kTitle = "\xb4Tempo/Offsets\xc3";
    // Centres the title by its byte count, 15 here: 13 characters and one byte at each end.
    screen::setCursor(w.window, 0, (kTempoWindowColumns - static_cast<int>(kTitle.size())) / 2);
    screen::writeRaw(w.window, kTitle);
    // Decided once and remembered, so the metronome is switched off on closing exactly when it was
    // switched on here.
    const bool hasMetronome = isMetronomeWanted();
    if (hasMetronome) mpu::mpuCommand(kMetronomeOn);
    // The mask in force is saved before being narrowed to keys, and must be popped on the way out
    // or the command loop would go on with keys only.
    screen::pushEventMask();
    screen::setEventMask(screen::kEventKey);
    screen::showCursor();
    bool isKept = false;
    // Draws before each wait, so the window is filled before the first key and shows the effect of
    // every later one.
    do {
        drawTempoWindow(w);
        screen::updateStatus(screen::kStatusTempo);
    } while (tempoWindowKey(w, screen::waitEvent(), isKept));
    // Must come before the comparison below: after Escape the settings equal the snapshot again,
    // and the song is not marked changed.
    if (!isKept) time::restoreTempoSettings(before, now);
    if (hasMetronome) mpu::mpuCommand(kMetronomeOff);
    screen::popEventMask();
    screen::destroyWindow(w.window);
    if (!sameTempoSettings(before, time::captureTempoSettings(now))) songChanged();
    // Done even after Escape, because the loop has been showing tentative tempos in the status
    // window.
    screen::updateStatus(screen::kStatusTempo);
    timeDisplaysChanged();
    screen::redrawScreen();
}

void timeFormatCommand() {
    static constexpr screen::DialogItem kItems[] = {
        {1, 2, kFormatChoices, screen::kOptionList},
        {10, 2, "Offset (SMPTE):", screen::kTextItem, 0, 11},
    };
    static constexpr screen::DialogBox kDialog{"Time Format", 16, 66, kItems};
    std::int16_t format = static_cast<std::int16_t>(time::timeFormat.format);
    std::string offset = time::smpteOffsetText();
    if (screen::runDialog(kDialog, {&format, &offset}) != screen::kDialogAccepted) return;
    time::applyTimeFormatSettings(format, offset);
    songChanged();
    timeDisplaysChanged();
}

void keySignatureCommand() {
    static constexpr screen::DialogItem kItems[] = {
        {2, 10, kTonicChoices, screen::kOptionList},
    };
    static constexpr screen::DialogBox kDialog{"Key Signature", 20, 30, kItems};
    // The tonic serves directly as the option index: 7 selects G.
    std::int16_t tonic = time::keySignature.tonic;
    if (screen::runDialog(kDialog, {&tonic}) != screen::kDialogAccepted) return;
    time::setKeySignature(tonic);
    songChanged();
    // A new key leaves the reading of times as it was, so redrawing the active view is enough.
    views::redrawActiveView();
    views::refreshActiveView();
}

void autoSaveIntervalCommand() {
    std::int16_t minutes = store::songSettings.autoSaveMinutes;
    if (screen::promptNumber(minutes, "Enter minutes between saves (zero disables):", 0, 255) !=
        screen::kDialogAccepted)
        return;
    // The prompt's range of 0 to 255 makes the narrowing to a byte lossless. If the prompt is not
    // accepted, the old interval stays.
    store::songSettings.autoSaveMinutes = static_cast<std::uint8_t>(minutes);
}

}  // namespace tram::app
