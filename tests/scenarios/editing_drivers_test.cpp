// The "editing" scenario driver: the program's standing windows, menu bar,
// status window and Track view on the headless screen, with a small song
// (track 1 current, track 2 selected), then the command loop until the input
// ends. Returns the markers, the Undo item, every track's and clipboard entry's
// events and what the editing and search filters hold.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/command_loop.h"
#include "app/command_table.h"
#include "app/startup_steps.h"
#include "edit/clipboard.h"
#include "edit/event_filter.h"
#include "edit/search.h"
#include "screen/events.h"
#include "store/track_table.h"
#include "store/work_changed.h"
#include "support/scenario.h"
#include "support/temp_dir.h"
#include "time/markers.h"

namespace tram::test {
namespace {

// Legend: track (0-based), time, status, data1, data2, duration.
struct Placed {
    int track;
    store::Event event;
};
const Placed kSong[] = {
    {0, {0, 0x90, 60, 64, 100}},   {0, {480, 0x90, 64, 64, 100}},  {0, {700, 0x90, 60, 90, 100}},
    {0, {900, 0x90, 62, 64, 240}}, {0, {960, 0x90, 67, 64, 100}},  {0, {1200, 0x90, 60, 64, 100}},
    {1, {100, 0xB0, 7, 10, 0}},    {1, {480, 0x91, 60, 100, 240}}, {1, {500, 0xB1, 7, 80, 0}},
    {1, {1000, 0xB0, 7, 120, 0}},
};

void loadSong() {
    for (const Placed& p : kSong) {
        store::EventList& list = store::trackTable.tracks[static_cast<std::size_t>(p.track)].events;
        store::insertEvent(list, list.count, p.event);
    }
    store::setSelected(1, true);
    store::computeSongEnd();
}

std::string eventLines(const char* name, int number, const store::EventList& list) {
    std::string out;
    const store::Event* e = store::eventAddress(list);
    for (std::uint32_t i = 0; i < list.count; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "%s %d: %u %02x %u %u %u\n", name, number,
                      static_cast<unsigned>(e[i].time), static_cast<unsigned>(e[i].status),
                      e[i].data1, e[i].data2, static_cast<unsigned>(e[i].duration));
        out += line;
    }
    return out;
}

// The criteria that differ from the reset filter's.
std::string filterLines(const char* name, const edit::EventFilter& f) {
    const edit::EventFilter reset = edit::resetFilter();
    char line[96];
    std::snprintf(line, sizeof line, "%s kinds=%02x\n", name, f.kinds);
    std::string out = line;
    for (std::size_t k = 0; k < f.criteria.size(); ++k) {
        const edit::Criterion& c = f.criteria[k];
        const edit::Criterion& r = reset.criteria[k];
        if (c.min == r.min && c.max == r.max && c.isNot == r.isNot) continue;
        std::snprintf(line, sizeof line, "%s %zu: %d %d not=%d\n", name, k, c.min, c.max, c.isNot);
        out += line;
    }
    return out;
}

std::string runEditing() {
    // An auto-save lands in a directory of the case's own.
    TempDir dir;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    app::selectMusicalTime();
    app::createTheStandingWindows();
    app::createTheMenuBar();
    app::initialiseTheStatusWindow();
    app::drawTheMarkers();
    loadSong();
    app::openTheTrackView();
    app::commandLoop.idleObserver = screen::events.idle;
    app::runCommandLoop();
    std::filesystem::current_path(old);
    char text[160];
    std::snprintf(text, sizeof text, "now=%u from=%u thru=%u end=%u changed=%d undo=%s\n",
                  static_cast<unsigned>(time::nowTick()), static_cast<unsigned>(time::markers.from),
                  static_cast<unsigned>(time::markers.thru),
                  static_cast<unsigned>(store::songEnd()), store::isWorkChanged() ? 1 : 0,
                  app::commandTableState.undoText.c_str());
    std::string out = text;
    for (int t = 0; t < store::kTrackCount; ++t) {
        out += eventLines("track", t + 1,
                          store::trackTable.tracks[static_cast<std::size_t>(t)].events);
        out += eventLines("clip", t + 1, edit::clipboard.tracks[static_cast<std::size_t>(t)]);
    }
    out += filterLines("filter", edit::eventFilters.editing);
    out += filterLines("search", edit::searchFilters.search);
    return out;
}
TRAM_SCENARIO_DRIVER("editing", runEditing);

}  // namespace
}  // namespace tram::test
