/*
 * Runs the clock, metronome, MIDI output and auto-shuttle dialogs. Each copies the stored values
 * into locals, passes their addresses to runDialog and writes them back only after acceptance, so
 * a cancelled dialog leaves the song as it was. Only position links an address to its dialog item,
 * so both lists must keep the same order. The clock dialog also sets the interface, and
 * auto-shuttle also has playback prepare the state at its rewind time.
 */
#include "app/realtime_dialogs.h"

#include <cstdint>
#include <string_view>

#include "app/command_table.h"
#include "midi/playback.h"
#include "mpu/mpu_commands.h"
#include "platform/error_report.h"
#include "screen/dialog.h"
#include "screen/message.h"
#include "screen/status_window.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "views/view_framework.h"

namespace tram::app {

using namespace std::literals;

namespace {

// The position of SMPTE in the clock list, counted from Internal as 0; the stored source uses the
// same numbers.
constexpr int kSmpteSource = 3;
constexpr std::uint8_t kMaxCountIn = 16;
constexpr std::uint8_t kDefaultCountIn = 1;

// Reduces a stored byte to the 0 or 1 of a check box, so a stored 5 shows as ticked and is written
// back as 1 on acceptance.
std::int16_t flag(std::uint8_t stored) {
    return stored != 0 ? 1 : 0;
}

// Any result other than kDialogAccepted counts as a refusal, and the callers then return without
// storing.
bool accepted(const screen::DialogBox& dialog, std::initializer_list<screen::DialogValue> values) {
    return screen::runDialog(dialog, values) == screen::kDialogAccepted;
}

void settingsChanged() {
    views::noteWorkChanged();
    updateEnables();
}

}  // namespace

void clockCommand() {
    // The sv suffix keeps the zero bytes that separate the choices. Without it the view would end
    // at the first one and hold only the heading.
    static constexpr screen::DialogItem kItems[] = {
        {2, 8, "Clock Source\0Internal\0MIDI\0FSK\0SMPTE\0"sv, screen::kOptionList},
    };
    static constexpr screen::DialogBox kDialog{"Clock", 13, 35, kItems};
    std::int16_t source = static_cast<std::int16_t>(midi::clockSourceSetting());
    if (!accepted(kDialog, {&source})) return;
    // The interface has no SMPTE reader: the driver refuses that source.
    if (source == kSmpteSource || !(source >= 0 && source <= 2)) {
        // Reached with 3 and with any value outside 0 to 2. Nothing has been stored or sent yet,
        // so the clock in use stays.
        reportError("Not a valid clock source.", "Nothing changed.");
        return;
    }
    mpu::mpuSetClockSource(source);
    store::songSettings.clockSource = static_cast<std::uint8_t>(source);
    settingsChanged();
    screen::updateStatus(screen::kStatusTempo);
}

void metronomeCommand() {
    static constexpr screen::DialogItem kItems[] = {
        {2, 2, "Recording", screen::kCheckBox},
        {4, 2, "Playback", screen::kCheckBox},
        {6, 2, "Accent primary beats", screen::kCheckBox},
        {9, 2, "Count-in:", screen::kUnsignedItem, 0, kMaxCountIn},
    };
    static constexpr screen::DialogBox kDialog{"Metronome", 16, 33, kItems};
    store::SongSettingsState& s = store::songSettings;
    std::int16_t recording = flag(s.metronomeRecording);
    std::int16_t playback = flag(s.metronomePlayback);
    std::int16_t accents = flag(s.metronomeAccents);
    // Keeps the dialog's starting value within its own limits: a stored 16 is shown as it is,
    // while 17 becomes 1. The stored value changes only on acceptance.
    std::uint16_t countIn = s.countIn <= kMaxCountIn ? s.countIn : kDefaultCountIn;
    if (!accepted(kDialog, {&recording, &playback, &accents, &countIn})) return;
    s.metronomeRecording = static_cast<std::uint8_t>(recording);
    s.metronomePlayback = static_cast<std::uint8_t>(playback);
    s.metronomeAccents = static_cast<std::uint8_t>(accents);
    s.countIn = static_cast<std::uint8_t>(countIn);
    settingsChanged();
}

void midiOutCommand() {
    static constexpr screen::DialogItem kItems[] = {
        {2, 2, "Send Song Position Pointers", screen::kCheckBox},
        {4, 2, "Locate delay amount:", screen::kUnsignedItem, 0, store::kMaxLocateDelay},
        {7, 2, "MIDI Continues sent", screen::kCheckBox},
        {9, 2, "Zero continuous controllers", screen::kCheckBox},
        {11, 2, "Patch/controller search-back", screen::kCheckBox},
    };
    static constexpr screen::DialogBox kDialog{"MIDI Out", 17, 40, kItems};
    store::SongSettingsState& s = store::songSettings;
    std::int16_t sendPosition = flag(s.sendSongPosition);
    // The starting value comes through locateDelayTicks rather than from the field itself, while
    // the accepted one goes straight into the field.
    std::uint16_t delay = store::locateDelayTicks();
    std::int16_t continues = flag(s.sendContinues);
    std::int16_t zero = flag(s.zeroControllers);
    std::int16_t searchBack = flag(s.searchBack);
    if (!accepted(kDialog, {&sendPosition, &delay, &continues, &zero, &searchBack})) return;
    s.sendSongPosition = static_cast<std::uint8_t>(sendPosition);
    s.locateDelay = delay;
    s.sendContinues = static_cast<std::uint8_t>(continues);
    s.zeroControllers = static_cast<std::uint8_t>(zero);
    s.searchBack = static_cast<std::uint8_t>(searchBack);
    settingsChanged();
}

void autoShuttleCommand() {
    static constexpr screen::DialogItem kItems[] = {
        {2, 2, "Rewind", screen::kCheckBox},     {4, 2, "X:Time ", screen::kTimeItem},
        {2, 30, "Stop", screen::kCheckBox},      {4, 30, "Y:Time ", screen::kTimeItem},
        {8, 30, "Z:Restart", screen::kCheckBox},
    };
    // Tall enough that the Okay and Cancel row (rows - 4) comes below Z:Restart.
    static constexpr screen::DialogBox kDialog{"Auto-shuttle settings", 14, 56, kItems};
    store::TrackTableState& t = store::trackTable;
    std::int16_t rewind = (t.shuttleFlags & store::kShuttleRewind) != 0 ? 1 : 0;
    std::int16_t stop = (t.shuttleFlags & store::kShuttleStop) != 0 ? 1 : 0;
    std::int16_t restart = (t.shuttleFlags & store::kShuttleRestart) != 0 ? 1 : 0;
    std::uint32_t x = t.shuttleRewindTime;
    std::uint32_t y = t.shuttleStopTime;
    // The locals live outside the loop, so after a refused pair of times the dialog opens again
    // with what was entered.
    for (;;) {
        if (!accepted(kDialog, {&rewind, &x, &stop, &y, &restart})) return;
        // Rewinding to X and stopping at or before it would restart at once, for ever.
        if (rewind == 0 || stop == 0 || y > x) break;
        // With both boxes ticked and X at 960, a Y of 960 is refused and 961 is accepted. With
        // either box clear the times are not compared.
        reportError("The stop time must come after the rewind time.");
    }
    // Only the three bits edited here are cleared and rebuilt; other bits in shuttleFlags pass
    // through unchanged.
    std::uint8_t flags =
        t.shuttleFlags & ~(store::kShuttleRewind | store::kShuttleStop | store::kShuttleRestart);
    if (rewind != 0) flags |= store::kShuttleRewind;
    if (stop != 0) flags |= store::kShuttleStop;
    if (restart != 0) flags |= store::kShuttleRestart;
    t.shuttleFlags = flags;
    t.shuttleRewindTime = x;
    t.shuttleStopTime = y;
    views::noteWorkChanged();
    // Prepared only with Rewind on, the same condition that prepareShuttleState applies before a
    // Play.
    if (rewind != 0) midi::preparePreparedState(x);
    screen::updateStatusAndRedraw(screen::kStatusAutoShuttle);
    updateEnables();
}

}  // namespace tram::app
