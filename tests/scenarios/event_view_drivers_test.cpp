// Driver for the Event view scenarios: a two-track song (track 1 current, track 2
// selected), the view window with the Track view, then the Event view opened and
// its key loop run until the input ends; returns Now, the cursor and every event
// of both tracks as text.
#include <cstdio>
#include <string>

#include "platform/key_codes.h"
#include "store/track_table.h"
#include "support/scenario.h"
#include "time/markers.h"
#include "views/event_view.h"
#include "views/view_framework.h"

namespace tram::test {
namespace {

// Legend: track (0-based), time, status, data1, data2, duration.
struct Placed {
    int track;
    store::Event event;
};
const Placed kSong[] = {
    {0, {0, 0x90, 60, 100, 120}}, {0, {240, 0x90, 64, 90, 60}}, {1, {240, 0xC1, 5, 0, 0}},
    {1, {480, 0xB1, 7, 90, 0}},   {0, {960, 0xE0, 0, 64, 0}},   {1, {960, 0xF0, 3, 0, 0}},
};

bool loadSong() {
    for (const Placed& p : kSong) {
        store::EventList& list = store::trackTable.tracks[static_cast<std::size_t>(p.track)].events;
        if (!store::insertEvent(list, list.count, p.event)) return false;
    }
    store::setSelected(1, true);
    store::computeSongEnd();
    return true;
}

std::string eventLines(int track) {
    const store::EventList& list = store::trackTable.tracks[static_cast<std::size_t>(track)].events;
    std::string out;
    const store::Event* e = store::eventAddress(list);
    for (std::uint32_t i = 0; i < list.count; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "track %d: %u %02x %u %u %u\n", track + 1,
                      static_cast<unsigned>(e[i].time), static_cast<unsigned>(e[i].status),
                      e[i].data1, e[i].data2, static_cast<unsigned>(e[i].duration));
        out += line;
    }
    return out;
}

std::string runEventView() {
    if (!loadSong()) return "song did not fit\n";
    if (!views::createViewWindow() || !views::openActiveView()) return "view did not open\n";
    if (!views::switchView(views::kEventView)) return "event view did not open\n";
    while (views::runActiveView() != platform::key_codes::Quit) {
    }
    char text[96];
    std::snprintf(text, sizeof text, "now=%u row=%d field=%d end=%u\n",
                  static_cast<unsigned>(time::nowTick()), views::eventView.cursorRow,
                  views::eventView.cursorField, static_cast<unsigned>(store::songEnd()));
    return text + eventLines(0) + eventLines(1);
}
TRAM_SCENARIO_DRIVER("event_view", runEventView);

}  // namespace
}  // namespace tram::test
