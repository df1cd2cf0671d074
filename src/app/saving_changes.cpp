#include "app/saving_changes.h"

#include <filesystem>
#include <string>

#include "app/command_loop.h"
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
#include "views/position_window.h"
#include "views/view_framework.h"
#include "workfile/song_clear.h"

namespace tram::app {

namespace {

constexpr std::string_view kSavingChangesTopic = "SAVING CHANGES";

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The "File Name" dialog: a name of up to 8 characters and a path. Empty when cancelled.
std::string askNameToWrite() {
    static constexpr screen::DialogItem kItems[] = {
        {2, 2, "Name:", screen::kTextItem, 0, 8},
        {5, 2, "Path:", screen::kTextItem, 0, 63},
    };
    static constexpr screen::DialogBox kDialog{"File Name", 12, 76, kItems};
    std::error_code ec;
    std::string name;
    std::string path = std::filesystem::current_path(ec).string();
    for (;;) {
        if (screen::runDialog(kDialog, {&name, &path}) != screen::kDialogAccepted) return {};
        name = trimmed(name);
        path = trimmed(path);
        if (name.empty() || path.empty() || name.find(' ') != std::string::npos ||
            path.find(' ') != std::string::npos) {
            reportError("You can't put spaces in DOS filenames.", "Try again.");
            continue;
        }
        return (std::filesystem::path(path) / (name + ".WRK")).string();
    }
}

void redrawEverything() {
    views::refreshActiveView();
    screen::updateStatus(screen::kStatusAll);
    views::updatePositionWindow(true);
    screen::redrawScreen();
}

}  // namespace

bool saveCurrentSong() {
    std::string name = currentFileName();
    if (name.empty()) name = askNameToWrite();
    if (name.empty()) return false;
    std::error_code ec;
    if (std::filesystem::exists(name, ec)) {
        screen::beep();
        if (screen::askYesNo("File already exists -- replace it?", 1) != 1) return false;
    }
    screen::showPleaseWait();
    const bool saved = saveWorkFile(name);
    screen::updateStatusAndRedraw(screen::kStatusFileName);
    return saved;
}

bool confirmDiscardingChanges() {
    if (!isWorkChanged()) return true;
    int answer = 0;
    {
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
    forgetCurrentFileName();
    workfile::clearSong();
    edit::clearClipboard();
    store::clearUndo();
    clearWorkChanged();
    redrawEverything();
}

void quitCommand() {
    if (!confirmDiscardingChanges()) return;
    endProgram(0);
}

}  // namespace tram::app
