// Driver for the Track view scenarios: the view window and the Track view on
// the headless screen, its key loop run until the input ends, and the view's
// position, track 1 and every other changed track returned as text.
#include <cstdio>
#include <string>

#include "platform/key_codes.h"
#include "store/track_table.h"
#include "support/scenario.h"
#include "views/track_view.h"
#include "views/view_framework.h"

namespace tram::test {
namespace {

std::string trackLine(int t) {
    const store::Track& track = store::trackTable.tracks[static_cast<std::size_t>(t)];
    char text[160];
    std::snprintf(text, sizeof text,
                  "track %d: name=%s name2=%s flags=%02x key=%d vel=%d offset=%d port=%u "
                  "channel=%d\n",
                  t + 1, std::string(store::nameText(track.name)).c_str(),
                  std::string(store::nameText(track.name2)).c_str(), track.flags, track.keyPlus,
                  track.velPlus, track.offset, static_cast<unsigned>(track.port), track.channel);
    return text;
}

bool isFresh(const store::Track& t) {
    return t.name == store::kNoHandle && t.name2 == store::kNoHandle &&
           t.flags == store::kTrackMuted && t.keyPlus == 0 && t.velPlus == 0 && t.offset == 0 &&
           t.port == 0 && t.channel == -1;
}

std::string runTrackView() {
    if (!views::createViewWindow() || !views::openActiveView()) return "view did not open\n";
    while (views::runActiveView() != platform::key_codes::Quit) {
    }
    char text[96];
    std::snprintf(text, sizeof text, "current=%d top=%d row=%d column=%d selected=%d\n",
                  store::currentTrack() + 1, views::viewFramework.topTrack + 1,
                  views::trackView.cursorRow, views::trackView.cursorColumn,
                  store::countSelected());
    std::string values = text;
    for (int t = 0; t < store::kTrackCount; ++t)
        if (t == 0 || !isFresh(store::trackTable.tracks[static_cast<std::size_t>(t)]))
            values += trackLine(t);
    return values;
}
TRAM_SCENARIO_DRIVER("track_view", runTrackView);

}  // namespace
}  // namespace tram::test
