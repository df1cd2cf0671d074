/*
 * Keeps unsaved work from being lost by accident: New and Quit both call the same guard first and
 * do nothing further unless it returns true.
 */
#include "app/saving_changes.h"

#include <filesystem>
#include <string>

#include "app/command_loop.h"
#include "app/file_commands.h"
#include "app/song_files.h"
#include "edit/clipboard.h"
#include "platform/error_report.h"
#include "screen/dialog.h"
#include "screen/help_topics.h"
#include "screen/message.h"
#include "screen/sound.h"
#include "screen/status_window.h"
#include "screen/window.h"
#include "store/undo.h"
#include "store/work_changed.h"
#include "views/position_window.h"
#include "views/view_framework.h"
#include "workfile/song_clear.h"

namespace tram::app {

namespace {

constexpr std::string_view kSavingChangesTopic = screen::kTopicSavingChanges;

}  // namespace

// The File commands own the "File Name" dialog and its rules.
bool saveCurrentSong() {
    return saveSong();
}

bool confirmDiscardingChanges() {
    if (!store::isWorkChanged()) return true;
    int answer = 0;
    {
        // The scope ends before the save below, so this help topic covers the question but not the
        // file name dialog that saving may open.
        const screen::ScopedHelpTopic topic(kSavingChangesTopic);
        screen::beep();
        screen::beep();
        answer = screen::askYesNo("Work has changed since last saved.  Save it now?", 1);
    }
    if (answer == 1) return saveCurrentSong();
    return answer == 0;
}

void newCommand() {
    if (!confirmDiscardingChanges()) return;
    // With the name kept, the next save would write the new song over the old song's file.
    forgetCurrentFileName();
    workfile::clearSong();
    edit::clearClipboard();
    store::clearUndo();
    // Comes after the clears so the mark ends unset whatever they did.
    store::clearWorkChanged();
    resyncAfterLoad();
    redrawEverything();
}

void quitCommand() {
    if (!confirmDiscardingChanges()) return;
    endProgram(0);
}

}  // namespace tram::app
