// Drivers for the Note view scenarios. "note_view": track 1 (current) holds a few
// notes (two overlapping on key 70, one running past the right edge, one shorter
// than a column, one long note that starts far left of the second page); the
// view window and its two sub-windows, the Track view opened and then the Note
// view, whose key loop runs until the input ends. "note_view_empty": the same on
// an empty song. Both return the view's position and scale, the template and
// every event of track 1 as text.
#include <cstdio>
#include <string>

#include "platform/key_codes.h"
#include "screen/message.h"
#include "store/track_table.h"
#include "store/work_changed.h"
#include "support/scenario.h"
#include "time/markers.h"
#include "views/note_view.h"
#include "views/view_framework.h"

namespace tram::test {
namespace {

// Legend: time, status, key, velocity, duration.
const store::Event kSong[] = {
    {0, 0x90, 70, 100, 119}, {60, 0x90, 70, 90, 60},    {100, 0x90, 58, 80, 1500},
    {500, 0x92, 60, 77, 5},  {1000, 0x90, 65, 70, 200}, {1100, 0x90, 62, 60, 30},
};

std::string noteLines() {
    const store::EventList& list = store::trackTable.tracks[0].events;
    std::string out;
    const store::Event* e = store::eventAddress(list);
    for (std::uint32_t i = 0; i < list.count; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "track 1: %u %02x %u %u %u\n",
                      static_cast<unsigned>(e[i].time), static_cast<unsigned>(e[i].status),
                      e[i].data1, e[i].data2, static_cast<unsigned>(e[i].duration));
        out += line;
    }
    return out;
}

std::string runNoteView(bool withSong) {
    store::EventList& list = store::trackTable.tracks[0].events;
    if (withSong)
        for (const store::Event& e : kSong)
            if (!store::insertEvent(list, list.count, e)) return "song did not fit\n";
    store::computeSongEnd();
    if (screen::createMessageLine() == 0 || !views::createViewWindow() ||
        !views::createNoteViewWindows() || !views::openActiveView())
        return "view did not open\n";
    if (!views::switchView(views::kNoteView)) return "note view did not open\n";
    while (views::runActiveView() != platform::key_codes::Quit) {
    }
    const views::NoteViewState& v = views::noteView;
    const views::NoteTemplate& t = v.noteTemplate;
    char text[200];
    std::snprintf(text, sizeof text,
                  "now=%u left=%u top=%d x=%u row=%d column=%d template=%d %u %u %u changed=%d\n",
                  static_cast<unsigned>(time::nowTick()), static_cast<unsigned>(v.leftTime),
                  v.topPitch, static_cast<unsigned>(v.ticksPerColumn), v.cursorRow, v.cursorColumn,
                  t.isSet ? 1 : 0, t.velocity, t.duration, t.channel + 1u,
                  store::isWorkChanged() ? 1 : 0);
    return text + noteLines();
}

std::string runWithSong() {
    return runNoteView(true);
}
std::string runEmpty() {
    return runNoteView(false);
}
TRAM_SCENARIO_DRIVER("note_view", runWithSong);
TRAM_SCENARIO_DRIVER("note_view_empty", runEmpty);

}  // namespace
}  // namespace tram::test
