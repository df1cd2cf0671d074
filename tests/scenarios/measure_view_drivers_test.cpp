// Driver for the Measure view scenarios: a three-track song (track 1 current with
// one event on the first tick of measure 3, track 2 selected), From in measure 5
// and Thru at the end of measure 8, the Track view opened and then the Measure
// view, whose key loop runs until the input ends. F9 (From = Now), which the
// command loop owns, is carried out here. Returns the view's position, the
// markers and every event of the three tracks as text.
#include <cstdio>
#include <string>

#include "platform/key_codes.h"
#include "store/track_table.h"
#include "store/work_changed.h"
#include "support/scenario.h"
#include "time/markers.h"
#include "views/mark_goto_commands.h"
#include "views/measure_view.h"
#include "views/view_framework.h"

namespace tram::test {
namespace {

namespace keys = platform::key_codes;

// Legend: track (0-based), time, status, data1, data2, duration.
struct Placed {
    int track;
    store::Event event;
};
const Placed kSong[] = {
    {0, {960, 0x90, 60, 100, 120}}, {1, {0, 0x90, 64, 90, 60}},   {1, {2000, 0xB0, 7, 90, 0}},
    {2, {1920, 0x90, 67, 80, 60}},  {2, {3839, 0x90, 67, 80, 1}}, {2, {4800, 0x90, 67, 80, 1}},
};

bool loadSong() {
    for (const Placed& p : kSong) {
        store::EventList& list = store::trackTable.tracks[static_cast<std::size_t>(p.track)].events;
        if (!store::insertEvent(list, list.count, p.event)) return false;
    }
    store::setSelected(1, true);
    store::computeSongEnd();
    time::setThru(3839);
    time::setFrom(1920);
    return true;
}

std::string eventLines(int track) {
    const store::EventList& list = store::trackTable.tracks[static_cast<std::size_t>(track)].events;
    std::string out;
    const store::Event* e = store::eventAddress(list);
    for (std::uint32_t i = 0; i < list.count; ++i)
        out += "track " + std::to_string(track + 1) + ": " + std::to_string(e[i].time) + "\n";
    return out;
}

std::string runMeasureView() {
    if (!loadSong()) return "song did not fit\n";
    if (!views::createViewWindow() || !views::openActiveView()) return "view did not open\n";
    if (!views::switchView(views::kMeasureView)) return "measure view did not open\n";
    for (;;) {
        const int key = views::runActiveView();
        if (key == keys::Quit) break;
        if (key == keys::F9) views::fromNowCommand();
    }
    char text[200];
    const views::MeasureViewState& m = views::measureView;
    std::snprintf(text, sizeof text,
                  "now=%u measure=%d column=%d first=%d current=%d top=%d from=%u thru=%u "
                  "selected=%d changed=%d\n",
                  static_cast<unsigned>(time::nowTick()), m.measureIndex + 1, m.cursorColumn,
                  m.firstMeasure + 1, store::currentTrack() + 1, views::viewFramework.topTrack + 1,
                  static_cast<unsigned>(time::markers.from),
                  static_cast<unsigned>(time::markers.thru), store::countSelected(),
                  store::isWorkChanged() ? 1 : 0);
    return text + eventLines(0) + eventLines(1) + eventLines(2);
}
TRAM_SCENARIO_DRIVER("measure_view", runMeasureView);

}  // namespace
}  // namespace tram::test
