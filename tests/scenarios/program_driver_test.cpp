// The "program" scenario driver: the standing windows, the menu bar from the
// command table, the status window and the Track view as start-up makes them
// on the headless screen, then the command loop until Quit or the end of the
// input (which arrives as a quit signal). It runs in a directory of its own,
// where an auto-save would land. Also the song hooks: a start song loads as
// the command line's does, and songs compare as dump text.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/command_loop.h"
#include "app/song_files.h"
#include "app/startup_steps.h"
#include "screen/events.h"
#include "store/track_table.h"
#include "store/work_changed.h"
#include "support/scenario.h"
#include "support/temp_dir.h"
#include "workfile/byte_stream.h"
#include "workfile/work_file_dump.h"
#include "workfile/work_file_writer.h"

namespace tram::test {
namespace {

namespace fs = std::filesystem;

std::string runProgram() {
    TempDir dir;
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());
    app::selectMusicalTime();
    app::createTheStandingWindows();
    app::createTheMenuBar();
    app::initialiseTheStatusWindow();
    app::drawTheMarkers();
    app::openTheTrackView();
    app::commandLoop.idleObserver = screen::events.idle;
    const int exitCode = app::runCommandLoop();
    const bool isAutoSaved = fs::exists(dir / "AUTOSAVE.WRK");
    fs::current_path(old);
    char text[96];
    std::snprintf(text, sizeof text, "exit=%d changed=%d autosave=%d current=%d\n", exitCode,
                  store::isWorkChanged() ? 1 : 0, isAutoSaved ? 1 : 0, store::currentTrack() + 1);
    return text;
}
TRAM_SCENARIO_DRIVER("program", runProgram);

bool loadStartSong(const fs::path& file) {
    return app::loadWorkFile(file.string());
}

std::string dumpBytes(const std::vector<std::uint8_t>& bytes) {
    workfile::SpanSource source(bytes);
    return workfile::dumpWorkFile(source).text;
}

std::string dumpCurrentSong() {
    return dumpBytes(workfile::songBytes());
}

std::string dumpSongFile(const fs::path& file) {
    const std::string text = readFileText(file);
    return dumpBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
}

const bool kSongHooks = [] {
    setScenarioSongHooks({loadStartSong, dumpCurrentSong, dumpSongFile});
    return true;
}();

}  // namespace
}  // namespace tram::test
