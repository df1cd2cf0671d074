/*
 * Runs the punch-in, MIDI input, record filter and channel table dialogs. Each unpacks the song's
 * settings into one local per dialog item, runs the dialog on their addresses, and packs and
 * stores them only when it is accepted. Items and addresses are matched by position alone, so a
 * new item needs its address at the same place in the list. The input and filter dialogs also pass
 * their result to the interface code, so that it and the song agree.
 */
#include "app/record_dialogs.h"

#include <array>
#include <cstdint>

#include "app/command_table.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_service.h"
#include "platform/error_report.h"
#include "screen/dialog.h"
#include "screen/status_window.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "views/view_framework.h"

namespace tram::app {

namespace {

constexpr int kChannels = 16;

// Callers store nothing unless this is true, so every result but kDialogAccepted leaves the
// settings alone.
bool accepted(const screen::DialogBox& dialog, std::initializer_list<screen::DialogValue> values) {
    return screen::runDialog(dialog, values) == screen::kDialogAccepted;
}

void settingsChanged() {
    views::noteWorkChanged();
    updateEnables();
}

// Gives bit i as a check box value. The shift binds tighter than the mask, so bits 5 with i 2
// becomes 5 >> 2 = 1, then 1 & 1 = 1.
std::int16_t bit(std::uint32_t bits, int i) {
    return (bits >> i & 1) != 0 ? 1 : 0;
}

// The reverse of bit: box i sets bit i. With only boxes 0 and 9 ticked the result is 1 + 512 =
// 513. The result holds 16 bits, so an array of more than 16 boxes would lose the upper ones.
template <std::size_t N>
std::uint16_t bitsOf(const std::array<std::int16_t, N>& boxes) {
    std::uint16_t bits = 0;
    for (std::size_t i = 0; i < N; ++i)
        if (boxes[i] != 0) bits = static_cast<std::uint16_t>(bits | 1u << i);
    return bits;
}

}  // namespace

void punchInCommand() {
    static constexpr screen::DialogItem kItems[] = {
        {2, 2, "Enabled", screen::kCheckBox},
        {4, 2, "In time:", screen::kTimeItem},
        {4, 30, "Out time:", screen::kTimeItem},
    };
    static constexpr screen::DialogBox kDialog{"Punch-In settings", 8, 56, kItems};
    store::SongSettingsState& s = store::songSettings;
    std::int16_t enabled = s.punchEnabled != 0 ? 1 : 0;
    std::uint32_t in = s.punchIn;
    std::uint32_t out = s.punchOut;
    // The entries are kept from one pass to the next, so a refused pair of times can be corrected
    // without typing everything again.
    for (;;) {
        if (!accepted(kDialog, {&enabled, &in, &out})) return;
        // A region ending at or before its start would keep nothing of any take.
        if (enabled == 0 || out > in) break;
        // With punch-in enabled and an in time of 1920, an out time of 1920 is refused and 1921 is
        // accepted. While it is disabled the times are stored unchecked.
        reportError("The out time must come after the in time.");
    }
    s.punchEnabled = static_cast<std::uint8_t>(enabled);
    s.punchIn = in;
    s.punchOut = out;
    settingsChanged();
    screen::updateStatusAndRedraw(screen::kStatusPunch);
}

void midiInCommand() {
    static constexpr screen::DialogItem kItems[] = {
        {2, 2, "Use MIDI IN --> MIDI THRU", screen::kCheckBox},
        {4, 2, "A: Record channel 1", screen::kCheckBox},
        {5, 2, "B: Record channel 2", screen::kCheckBox},
        {6, 2, "C: Record channel 3", screen::kCheckBox},
        {7, 2, "D: Record channel 4", screen::kCheckBox},
        {8, 2, "E: Record channel 5", screen::kCheckBox},
        {9, 2, "F: Record channel 6", screen::kCheckBox},
        {10, 2, "G: Record channel 7", screen::kCheckBox},
        {11, 2, "H: Record channel 8", screen::kCheckBox},
        {4, 30, "I: Record channel 9", screen::kCheckBox},
        {5, 30, "J: Record channel 10", screen::kCheckBox},
        {6, 30, "K: Record channel 11", screen::kCheckBox},
        {7, 30, "L: Record channel 12", screen::kCheckBox},
        {8, 30, "M: Record channel 13", screen::kCheckBox},
        {9, 30, "N: Record channel 14", screen::kCheckBox},
        {10, 30, "O: Record channel 15", screen::kCheckBox},
        {11, 30, "P: Record channel 16", screen::kCheckBox},
    };
    static constexpr screen::DialogBox kDialog{"MIDI In/Thru", 18, 60, kItems};
    store::SongSettingsState& s = store::songSettings;
    std::int16_t thru = s.midiThru != 0 ? 1 : 0;
    std::array<std::int16_t, kChannels> c{};
    // Index and bit count from 0 while the labels count from 1, so bit 0 is channel 1 and bit 15
    // is channel 16.
    for (int i = 0; i < kChannels; ++i) c[static_cast<std::size_t>(i)] = bit(s.recordChannels, i);
    if (!accepted(kDialog, {&thru, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8],
                            &c[9], &c[10], &c[11], &c[12], &c[13], &c[14], &c[15]}))
        return;
    s.midiThru = static_cast<std::uint8_t>(thru);
    // Must be stored before the interface call below, which reads the mask back from the settings.
    // Ticking only channels 1 and 10 gives 513; ticking none gives 0, which is passed on in the
    // same way.
    s.recordChannels = bitsOf(c);
    mpu::mpuMidiThru(thru != 0);
    mpu::mpuSetAcceptableChannels(s.recordChannels);
    settingsChanged();
}

void recordFilterCommand() {
    static constexpr screen::DialogItem kItems[] = {
        {2, 2, "A: Allow Note-offs", screen::kCheckBox},
        {3, 2, "B: Allow Note-ons", screen::kCheckBox},
        {4, 2, "C: Allow Key After-Touch", screen::kCheckBox},
        {5, 2, "D: Allow Controller changes", screen::kCheckBox},
        {6, 2, "E: Allow Patch changes", screen::kCheckBox},
        {7, 2, "F: Allow Channel After-Touch", screen::kCheckBox},
        {8, 2, "G: Allow Pitch-wheel changes", screen::kCheckBox},
    };
    static constexpr screen::DialogBox kDialog{"Record filter", 14, 45, kItems};
    std::array<std::int16_t, 7> f{};
    // The boxes start from the filter the interface code holds, not from the song's copy; on
    // acceptance both receive the same value.
    for (int i = 0; i < 7; ++i) f[static_cast<std::size_t>(i)] = bit(mpu::recordFilter(), i);
    if (!accepted(kDialog, {&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6]})) return;
    // Seven boxes give at most 127, so narrowing to a byte loses nothing.
    const auto filter = static_cast<std::uint8_t>(bitsOf(f));  // bit 7 cleared
    mpu::setRecordFilter(filter);
    store::songSettings.recordFilter = filter;
    settingsChanged();
}

void channelTableCommand() {
    static constexpr screen::DialogItem kItems[] = {
        {2, 1, "Use translation table", screen::kCheckBox},
        {4, 1, "A: Channel 1 ", screen::kUnsignedItem, 1, store::kTrackCount},
        {7, 1, "B: Channel 2 ", screen::kUnsignedItem, 1, store::kTrackCount},
        {10, 1, "C: Channel 3 ", screen::kUnsignedItem, 1, store::kTrackCount},
        {13, 1, "D: Channel 4 ", screen::kUnsignedItem, 1, store::kTrackCount},
        {16, 1, "E: Channel 5 ", screen::kUnsignedItem, 1, store::kTrackCount},
        {19, 1, "F: Channel 6 ", screen::kUnsignedItem, 1, store::kTrackCount},
        {4, 25, "G: Channel 7 ", screen::kUnsignedItem, 1, store::kTrackCount},
        {7, 25, "H: Channel 8 ", screen::kUnsignedItem, 1, store::kTrackCount},
        {10, 25, "I: Channel 9 ", screen::kUnsignedItem, 1, store::kTrackCount},
        {13, 25, "J: Channel 10", screen::kUnsignedItem, 1, store::kTrackCount},
        {4, 50, "K: Channel 11", screen::kUnsignedItem, 1, store::kTrackCount},
        {7, 50, "L: Channel 12", screen::kUnsignedItem, 1, store::kTrackCount},
        {10, 50, "M: Channel 13", screen::kUnsignedItem, 1, store::kTrackCount},
        {13, 50, "N: Channel 14", screen::kUnsignedItem, 1, store::kTrackCount},
        {16, 50, "O: Channel 15", screen::kUnsignedItem, 1, store::kTrackCount},
        {19, 50, "P: Channel 16", screen::kUnsignedItem, 1, store::kTrackCount},
    };
    static constexpr screen::DialogBox kDialog{"Channel to Track Translation Table", 23, 76,
                                               kItems};
    store::SongSettingsState& s = store::songSettings;
    std::int16_t use = s.useChannelTable != 0 ? 1 : 0;
    // The table stores tracks counted from 0, but the dialog shows them from 1, so each entry is
    // raised by one here: a stored 0 appears as track 1.
    std::array<std::uint16_t, kChannels> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<std::uint16_t>(s.channelTable[i] + 1);
    // The check box comes first and the channels follow in order, as in the item list. Exchanging
    // two addresses would quietly exchange the tracks of two channels.
    if (!accepted(kDialog, {&use, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6], &t[7], &t[8],
                            &t[9], &t[10], &t[11], &t[12], &t[13], &t[14], &t[15]}))
        return;
    s.useChannelTable = static_cast<std::uint8_t>(use);
    // Undoes the shift made when loading, so an entered 10 is stored as 9. The item's lower limit
    // of 1 matters here, since a 0 would wrap to 255 in the byte. The entries are stored even with
    // the table switched off, so they are kept for later use.
    for (std::size_t i = 0; i < t.size(); ++i)
        s.channelTable[i] = static_cast<std::uint8_t>(t[i] - 1);
    settingsChanged();
}

}  // namespace tram::app
