/*
 * Carries out the Track menu's commands and the solo keys. A setting command prompts once, applies
 * the answer to every target track under the interrupt mask, and then marks the work changed and
 * refreshes the view. Commands that add, remove or reorder tracks' events also drop the undo
 * lists, and those that add or remove events recompute the song end first. Clone and Sort keep
 * their prompts apart from the work in cloneTrack and sortTracks. Solo state is split: the mutes
 * to restore are in trackCommands, while trackTable.soloTrack tells whether they are in use.
 */
#include "views/track_commands.h"

#include <cstring>
#include <string>

#include "mpu/mpu_mask.h"
#include "platform/error_report.h"
#include "platform/state_reset.h"
#include "screen/dialog.h"
#include "screen/message.h"
#include "screen/sound.h"
#include "store/heapmem.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "views/view_framework.h"

namespace tram::views {

using store::Track;
using store::trackTable;

TrackCommandsState trackCommands;

// Brings back the defaults of the header. The solo track itself belongs to trackTable and is not
// touched here.
void resetTrackCommands() {
    trackCommands = {};
}
TRAM_REGISTER_RESET(100, resetTrackCommands);

namespace {

constexpr int kNameWidth = 15;

// Takes an index from 0 and does not check it; callers must keep it below kTrackCount.
Track& trackAt(int t) {
    return trackTable.tracks[static_cast<std::size_t>(t)];
}

// Blanks alone give an empty name; leaving early keeps npos out of substr, which would throw.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Clone, Kill and Wipe pass true because they change event lists; names, settings and sorting pass
// false.
void finish(bool events = false) {
    noteWorkChanged(events);
    refreshActiveView();
}

// Every target track's settings change under the interrupt mask: the interrupt
// service reads mute, loop, offsets, port and channel while playing.
template <typename F>
void changeTargets(F&& change) {
    // The list is built before the mask is taken, and the inner block releases the mask before
    // finish redraws, so only the stores run masked.
    const std::vector<int> targets = targetTracks();
    {
        mpu::MpuMaskGuard guard;
        for (int t : targets) change(trackAt(t));
    }
    finish();
}

// The prompt opens empty and one text goes to every target, so accepting it blank empties all
// their names.
void nameCommand(std::string_view label, bool isSecond) {
    std::string text;
    if (screen::promptText(text, label, 0, kNameWidth) != screen::kDialogAccepted) return;
    text = trimmed(text);
    bool ok = true;
    // The store call stands left of && so that it runs for each target even after an earlier one
    // failed. Finish follows in either case, since some tracks may already have the new name.
    for (int t : targetTracks())
        ok = (isSecond ? store::setTrackName2(t, text) : store::setTrackName(t, text)) && ok;
    if (!ok) reportError("Not enough memory");
    finish();
}

// The prompt opens with initial, not with a track's present value. The store function turns the
// typed number into its stored form for each target.
void numberCommand(std::string_view label, int lowest, int highest, std::int16_t initial,
                   void (*store)(Track&, int)) {
    std::int16_t value = initial;
    if (screen::promptNumber(value, label, lowest, highest) != screen::kDialogAccepted) return;
    changeTargets([&](Track& t) { store(t, value); });
}

// Each track flips its own bit, so a muted and an unmuted target change places rather than
// becoming alike.
void toggleFlag(std::uint8_t flag) {
    changeTargets([flag](Track& t) { t.flags ^= flag; });
}

// ---- Sort keys -----------------------------------------------------------------------------

// Byte-wise, as unsigned characters; a missing name is larger than any name.
int compareNames(store::Handle a, store::Handle b) {
    const std::string_view x = store::nameText(a);
    const std::string_view y = store::nameText(b);
    // Two missing names give 1 - 1 = 0, only a missing gives 1, and only b missing gives -1.
    if (x.empty() || y.empty()) return static_cast<int>(x.empty()) - static_cast<int>(y.empty());
    const std::size_t n = std::min(x.size(), y.size());
    const int c = std::memcmp(x.data(), y.data(), n);  // memcmp compares unsigned bytes
    if (c != 0) return c < 0 ? -1 : 1;
    // The shared length was equal, so the shorter name comes first: "Bass" before "Bass 2".
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// Compares instead of subtracting, because an unsigned 1 - 2 would wrap to a large number.
int compareUnsigned(unsigned a, unsigned b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// Negative means a comes first in ascending order. An unknown key makes all tracks equal, which
// leaves the table as it is.
int compareTracks(const Track& a, const Track& b, int key) {
    switch (key) {
        case kSortByName:
            return compareNames(a.name, b.name);
        case kSortByName2:
            return compareNames(a.name2, b.name2);
        case kSortByEvents:
            return compareUnsigned(a.events.count, b.events.count);
        case kSortByPort:
            return compareUnsigned(a.port, b.port);
        case kSortByChannel:
            // Sign-extended to 16 bits: "none" (-1) sorts after every channel.
            return compareUnsigned(static_cast<std::uint16_t>(a.channel),
                                   static_cast<std::uint16_t>(b.channel));
        // Compares as 0 and 1, so ascending puts the unselected tracks first and descending the
        // selected ones.
        case kSortBySelection:
            return compareUnsigned(store::isSelected(a), store::isSelected(b));
        default:
            return 0;
    }
}

// The entries are separated by NULs, so the dialog gets an explicit length without the literal's
// final NUL. The chosen position is used directly as a SortKey, so the order here must follow that
// enum.
constexpr char kSortKeys[] =
    "Key\0Name\0Secondary Name\0Events\0Port\0Forced MIDI channel\0Being selected or not";
constexpr char kSortOrders[] = "Order\0Ascending\0Descending";

// The items stand in the order of the values handed to runDialog: key, then order.
const screen::DialogItem kSortItems[] = {
    {2, 3, {kSortKeys, sizeof kSortKeys - 1}, screen::kOptionList, 0, 0, {}},
    {2, 34, {kSortOrders, sizeof kSortOrders - 1}, screen::kOptionList, 0, 0, {}},
};
const screen::DialogBox kSortDialog{"Sort tracks", 15, 56, kSortItems};

}  // namespace

// The current track is listed once even when it is also selected, so the result is not empty while
// the current index is in range.
std::vector<int> targetTracks() {
    std::vector<int> targets;
    const int current = store::currentTrack();
    for (int t = 0; t < store::kTrackCount; ++t)
        if (t == current || store::isSelected(trackAt(t))) targets.push_back(t);
    return targets;
}

void trackNameCommand() {
    nameCommand("New name:", false);
}

void trackName2Command() {
    nameCommand("New secondary name:", true);
}

void trackActiveCommand() {
    toggleFlag(store::kTrackMuted);
}

void trackArchiveCommand() {
    toggleFlag(store::kTrackArchived);
}

void trackLoopCommand() {
    toggleFlag(store::kTrackLoop);
}

void trackPitchTransposeCommand() {
    numberCommand("Key transposition in half-steps:", -127, 127, 0,
                  [](Track& t, int v) { t.keyPlus = static_cast<std::int8_t>(v); });
}

void trackVelocityTransposeCommand() {
    numberCommand("Velocity transposition:", -127, 127, 0,
                  [](Track& t, int v) { t.velPlus = static_cast<std::int8_t>(v); });
}

// Typed 1-16 is stored as 0-15, so accepting the opening 1 stores port 0.
void trackPortCommand() {
    numberCommand("Port number:", 1, 16, 1,
                  [](Track& t, int v) { t.port = static_cast<std::uint8_t>(v - 1); });
}

// Typing 0 stores -1, for no forced channel; typing 10 stores 9.
void trackForceChannelCommand() {
    numberCommand("Forced MIDI channel (1-16, or 0 for none):", 0, 16, 0,
                  [](Track& t, int v) { t.channel = static_cast<std::int8_t>(v - 1); });
}

// Naming the same track twice ends in kCloneBusyDestination, because a source that passes the
// first test fails the second.
Result<Done> cloneTrack(int source, int destination) {
    if (store::isEmpty(trackAt(source).events)) return Error{kCloneEmptySource, {}};
    if (!store::isEmpty(trackAt(destination).events)) return Error{kCloneBusyDestination, {}};
    // Names first, then events: each copy is made before anything of the
    // destination changes, so a failure gives back what was copied and no more.
    store::Handle name = store::kNoHandle;
    store::Handle name2 = store::kNoHandle;
    store::EventList events{};
    // The chain stops at the first failure. Handles and list start out empty, so the branch below
    // can release all three whichever copy failed.
    const bool ok = store::setName(name, store::nameText(trackAt(source).name)) &&
                    store::setName(name2, store::nameText(trackAt(source).name2)) &&
                    store::copyEventList(trackAt(source).events, events);
    if (!ok) {
        store::setName(name, {});
        store::setName(name2, {});
        store::releaseEventList(events);
        return Error{kCloneNoMemory, {}};
    }
    const Track& from = trackAt(source);
    Track& to = trackAt(destination);
    // Held until the return, so the interrupt service cannot meet a destination whose old list is
    // released and whose new one is not yet in place.
    mpu::MpuMaskGuard guard;
    // A destination without events may still have names; they are released before their handles
    // are overwritten.
    store::setName(to.name, {});
    store::setName(to.name2, {});
    store::releaseEventList(to.events);
    // Ownership passes to the destination here, so the local handles and list must not be released
    // afterwards.
    to.name = name;
    to.name2 = name2;
    to.events = events;
    to.offset = from.offset;
    to.channel = from.channel;
    to.keyPlus = from.keyPlus;
    to.velPlus = from.velPlus;
    to.port = from.port;
    // The destination keeps its own selection: cloning a muted, unselected track onto a selected
    // one gives a muted, selected track.
    constexpr std::uint8_t kCopied =
        store::kTrackMuted | store::kTrackLoop | store::kTrackArchived | store::kTrackReserved;
    to.flags =
        static_cast<std::uint8_t>((from.flags & kCopied) | (to.flags & store::kTrackSelected));
    return Done{};
}

void trackCloneCommand() {
    const int source = store::commandTrack();
    if (source < 0) return;
    if (store::isEmpty(trackAt(source).events)) {
        reportError("Cannot clone empty track", "");
        return;
    }
    std::int16_t number = trackCommands.cloneDestination;
    if (screen::promptNumber(number, "Number of track to put clone on:", 1, 256) !=
        screen::kDialogAccepted)
        return;
    // Kept before the attempt, so the next prompt opens with this number even if the clone is
    // refused.
    trackCommands.cloneDestination = number;
    const auto result = cloneTrack(source, number - 1);
    if (!result) {
        // An empty source was ruled out before the prompt, which leaves lack of memory as the
        // other case.
        if (result.error().code == kCloneBusyDestination)
            reportError("Cannot clone to non-empty track", "(We're cloning, not gene-splicing!)");
        else
            reportError("Insufficient memory", "Track not cloned");
        return;
    }
    store::computeSongEnd();
    clearUndoForTrackChange();  // the saved lists no longer match the tracks
    finish(true);
}

// Any answer but 1 cancels. The target list is complete before the first track is cleared, so
// clearing selections cannot shorten it; the selection is counted again afterwards.
void trackKillCommand() {
    if (screen::askYesNo("Kill selected track(s)? (Cannot be undone later!)", 0) != 1) return;
    screen::showPleaseWait();
    for (int t : targetTracks()) store::clearTrack(t);
    store::countSelected();
    store::computeSongEnd();
    clearUndoForTrackChange();
    finish(true);
}

// Releases the events alone; names, settings and selection stay, so no recount is needed.
void trackWipeCommand() {
    if (screen::askYesNo("Wipe selected track(s)? (Cannot be undone later!)", 0) != 1) return;
    screen::showPleaseWait();
    for (int t : targetTracks()) store::releaseEventList(trackAt(t).events);
    store::computeSongEnd();
    clearUndoForTrackChange();
    finish(true);
}

// Exchanging whole records can turn equal keys around: with names B, B, A the first pass swaps
// positions 0 and 2, which puts the first B behind the second. It takes no mask, so callers must
// not run it while playing.
void sortTracks(int key, int order) {
    for (int i = 0; i < store::kTrackCount - 1; ++i) {
        int candidate = i;
        for (int j = i + 1; j < store::kTrackCount; ++j) {
            const int c = compareTracks(trackAt(j), trackAt(candidate), key);
            // Strict comparisons keep the earliest of equal tracks as candidate, which is why a
            // sorted table sees no exchange.
            if (order == kSortDescending ? c > 0 : c < 0) candidate = j;
        }
        if (candidate != i) std::swap(trackAt(i), trackAt(candidate));
    }
}

void trackSortCommand() {
    if (isPlayingOrRecording()) {
        screen::beep();
        return;
    }
    std::int16_t key = trackCommands.sortKey;
    std::int16_t order = trackCommands.sortOrder;
    if (screen::runDialog(kSortDialog, {&key, &order}) != screen::kDialogAccepted) return;
    trackCommands.sortKey = key;
    trackCommands.sortOrder = order;
    screen::showPleaseWait();
    sortTracks(key, order);
    clearUndoForTrackChange();
    finish();
}

// The first solo saves all mutes and then mutes every track; moving the solo just mutes the
// previous one again and keeps the saved mutes. Neither marks the work changed.
void soloTrack(int track) {
    if (track < 0 || track >= store::kTrackCount) return;
    {
        mpu::MpuMaskGuard guard;
        if (trackTable.soloTrack < 0) {
            trackCommands.savedMutes = {};
            for (int t = 0; t < store::kTrackCount; ++t) {
                // Must read the mute before it is set below. Track 37 goes to word 2, bit 5.
                if (store::isMuted(trackAt(t)))
                    trackCommands.savedMutes[static_cast<std::size_t>(t / 16)] |=
                        static_cast<std::uint16_t>(1u << (t % 16));
                trackAt(t).flags |= store::kTrackMuted;
            }
        } else {
            trackAt(trackTable.soloTrack).flags |= store::kTrackMuted;
        }
        trackAt(track).flags &= static_cast<std::uint8_t>(~store::kTrackMuted);
        trackTable.soloTrack = static_cast<std::int16_t>(track);
    }
    refreshActiveView();
}

// Does nothing without a solo, when savedMutes would not match the tracks. Otherwise every mute
// returns to its saved state, so mutes changed during the solo are lost.
void endSolo() {
    if (trackTable.soloTrack < 0) return;
    {
        mpu::MpuMaskGuard guard;
        for (int t = 0; t < store::kTrackCount; ++t) {
            const bool wasMuted =
                (trackCommands.savedMutes[static_cast<std::size_t>(t / 16)] >> (t % 16)) & 1u;
            Track& track = trackAt(t);
            track.flags = static_cast<std::uint8_t>(wasMuted ? track.flags | store::kTrackMuted
                                                             : track.flags & ~store::kTrackMuted);
        }
        // Makes the next soloTrack save the mutes afresh.
        trackTable.soloTrack = -1;
    }
    refreshActiveView();
}

void clearUndoForTrackChange() {
    store::clearUndo();
}

}  // namespace tram::views
