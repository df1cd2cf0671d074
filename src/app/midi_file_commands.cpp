/*
 * Moves songs between the program and MIDI files, with the reading and writing of the format left
 * to the workfile calls. An import reads all bytes, converts them, and only then settles the file
 * name, the changed mark and the Now time. An export converts first and writes afterwards. The two
 * commands put the questions and the redraw around these steps.
 */
#include "app/midi_file_commands.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/file_commands.h"
#include "app/saving_changes.h"
#include "app/song_files.h"
#include "platform/error_report.h"
#include "screen/file_selector.h"
#include "screen/message.h"
#include "screen/sound.h"
#include "screen/status_window.h"
#include "store/work_changed.h"
#include "time/markers.h"
#include "views/position_window.h"
#include "views/view_framework.h"
#include "workfile/smf_reader.h"
#include "workfile/smf_writer.h"

namespace tram::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMidiFilePattern = "*.MID*";  // .mid and .midi, in any case

void redrawAfterImport() {
    time::invalidateMarkerDisplays();
    views::refreshActiveView();
    screen::updateStatus(screen::kStatusAll);
    views::updatePositionWindow(true);
    screen::redrawScreen();
}

}  // namespace

bool importMidiFile(const std::string& name) {
    std::vector<std::uint8_t> bytes;
    // Both failures return before importSmf is called, so the song and its file name are
    // untouched.
    switch (workfile::readSmfFile(name, bytes)) {
        case workfile::SmfFileRead::Read:
            break;
        case workfile::SmfFileRead::CannotOpen:
            reportError("Cannot open file", name);
            return false;
        case workfile::SmfFileRead::TooLarge:
            reportError(workfile::kCannotImport, "The file is too large for a song");
            return false;
    }
    screen::showPleaseWait();
    const workfile::SmfImport import = workfile::importSmf(bytes);
    if (!import.imported) {
        reportError(import.main, import.detail);
        // Out of memory leaves a cleared song; a refused file leaves the song as it was.
        if (import.detail == "Not enough memory") forgetCurrentFileName();
        return false;
    }
    // Not a work file: Save must ask for a name rather than overwrite the one loaded before.
    forgetCurrentFileName();
    // No work file holds the imported song yet, so it counts as unsaved work from the start.
    store::markWorkChanged();
    for (const std::string& notice : import.notices) reportError("MIDI file import", notice);
    time::setNow(0);
    return true;
}

bool exportMidiFile(const std::string& name) {
    screen::showPleaseWait();
    const workfile::SmfExport exported = workfile::exportSmf();
    // Notices describe a file that was written, so a failed write returns without showing them.
    if (!writeWorkBytes(name, exported.bytes)) return false;
    for (const std::string& notice : exported.notices) reportError("MIDI file export", notice);
    return true;
}

void importMidiCommand() {
    if (!confirmDiscardingChanges()) return;
    std::string chosen;
    if (screen::selectFile(chosen, kMidiFilePattern) == 0) return;
    importMidiFile(chosen);
    // Needed after a failed import too, because running out of memory leaves a cleared song that
    // the screen must show.
    redrawAfterImport();
}

void exportMidiCommand() {
    auto asked = askFileNameToWrite(currentFileName());
    if (!asked) return;
    // The dialog returns a ".WRK" name, so "/data/SONG.WRK" becomes "/data/SONG.MID" here. The
    // test for an existing file must come after this, or it would ask about the work file instead.
    const std::string name = fs::path(*asked).replace_extension(".MID").string();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(name, ec))) {
        screen::beep();
        if (screen::askYesNo("A file of that name already exists -- replace it?", 1) != 1) return;
    }
    exportMidiFile(name);
    screen::updateStatusAndRedraw(screen::kStatusFileName);
}

}  // namespace tram::app
