/*
 * Edits, samples, inserts and sounds single notes at the Note view's cursor. Each command finds
 * its place from noteUnderCursor or from Now and works on the list by index. takeNoteTemplate
 * fills the template in noteView that insertNoteAtCursor reads. Changes to the list end with
 * noteListChanged. Channels are held as 0-15 in the status byte and the template, and shown as
 * 1-16.
 */
#include "views/note_parameters.h"

#include <cstdint>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "screen/dialog.h"
#include "screen/message.h"
#include "screen/sound.h"
#include "time/markers.h"
#include "views/audition.h"
#include "views/note_view.h"

namespace tram::views {

namespace keys = platform::key_codes;

namespace {

// The Duration field reads 1-65535: a recorded note can last longer than 32,767 ticks.
constexpr auto kDurationHigh = static_cast<std::int16_t>(std::uint16_t{65535});

}  // namespace

void editHiddenNoteParameters() {
    const int index = noteUnderCursor();
    if (index < 0) return;
    static constexpr screen::DialogItem kItems[] = {
        {2, 3, "Time:", screen::kTimeItem},
        {4, 3, "Velocity:", screen::kUnsignedItem, 0, 127},
        {6, 3, "Duration:", screen::kUnsignedItem, 1, kDurationHigh},
        {8, 3, "Channel:", screen::kUnsignedItem, 1, 16},
    };
    static constexpr screen::DialogBox kDialog{"Hidden Note Parameters", 12, 36, kItems};
    store::EventList& list = noteList();
    const store::Event old = store::eventAddress(list)[index];
    // The dialog writes through pointers to these locals, so the list stays untouched until the
    // answer is known. The time is 32 bits wide, the other fields 16.
    std::uint32_t time = old.time;
    std::uint16_t velocity = old.data2;
    std::uint16_t duration = old.duration;
    std::uint16_t channel = static_cast<std::uint16_t>((old.status & 0x0F) + 1);
    beginFieldEdit();
    const int answer = screen::runDialog(kDialog, {&time, &velocity, &duration, &channel});
    const bool isRefreshDue = endFieldEdit();
    // A time beyond kMaxEventTime is handled like a cancelled dialog: nothing changes, and a
    // refresh that came due during the edit is made up for here.
    if (answer != screen::kDialogAccepted || time > store::kMaxEventTime) {
        if (isRefreshDue) noteViewOperations().refresh();
        return;
    }
    // In place: the list keeps its size, so the replacement cannot fail for memory.
    store::Event e = old;
    e.time = time;
    e.data2 = static_cast<std::uint8_t>(velocity);
    e.duration = duration;
    // The upper four bits keep the event a note. Channel 10 on status 0x90 gives 9 in the low
    // bits, so 0x99.
    e.status = static_cast<std::uint8_t>((old.status & 0xF0) | ((channel - 1) & 0x0F));
    store::eventAddress(list)[index] = e;
    // The entry already holds its new time; this call keeps the list in time order, on which the
    // searches depend.
    store::moveEventTime(list, static_cast<std::uint32_t>(index), time);
    noteListChanged();
}

void takeNoteTemplate() {
    const int index = noteUnderCursor();
    if (index < 0) {
        screen::beep();
        return;
    }
    // A copy, so the template does not follow later edits of the note.
    const store::Event e = store::eventAddress(noteList())[index];
    noteView.noteTemplate = {true, e.data2, e.duration, static_cast<std::uint8_t>(e.status & 0x0F)};
    screen::showMessage("Note template: velocity %u, duration %u, channel %u",
                        static_cast<unsigned>(e.data2), static_cast<unsigned>(e.duration),
                        static_cast<unsigned>((e.status & 0x0F) + 1));
}

void insertNoteAtCursor() {
    const Tick now = time::nowTick();
    if (now > store::kMaxEventTime) {
        screen::beep();
        return;
    }
    NoteTemplate& t = noteView.noteTemplate;
    // t refers to the template in noteView, so these defaults are stored there and serve later
    // inserts until a note is taken as the template.
    if (!t.isSet) t = {true, 64, 119, 1};
    store::Event e;
    e.time = now;
    e.status = 0x90 | t.channel;
    e.data1 = static_cast<std::uint8_t>(cursorKey());
    e.data2 = t.velocity;
    e.duration = t.duration;
    store::EventList& list = noteList();
    // The insertion can fail for memory, and then noteListChanged is not reached.
    if (!store::insertEvent(list, store::findAfterEqual(list, now), e)) {
        reportError("Not enough memory", "");
        return;
    }
    noteListChanged();
}

void auditionAtCursor() {
    int index = noteUnderCursor();
    const store::EventList& list = noteList();
    if (index < 0) {
        // This takes an event of whatever kind, not just notes, and on whatever key.
        const std::uint32_t next = store::findFirstAtOrAfter(list, time::nowTick());
        if (next >= list.count) {
            screen::beep();
            return;
        }
        index = static_cast<int>(next);
        moveNowAndDraw(store::eventAddress(list)[index].time);
    }
    const store::Event e = store::eventAddress(list)[index];
    // A key other than Space ends the audition with the cursor where it is.
    if (auditionEvent(noteView.noteTrack, e) != keys::Space) return;
    const std::uint32_t after = static_cast<std::uint32_t>(index) + 1;
    // After the last event the cursor stays put, without a beep.
    if (after < list.count) moveNowAndDraw(store::eventAddress(list)[after].time);
}

}  // namespace tram::views
