/*
 * Implements the File menu commands that ask for a name, check it and then read, write, rename or
 * delete a file. The writing commands get their name from askFileNameToWrite, which fills the
 * dialog through fileNameDefaults and turns the answer into one path through fileNameFromFields.
 * Load and Merge take a chosen file instead: Load replaces the song, while Merge fills only the
 * clipboard. Questions come before the work, so a cancel or a "no" returns with nothing written.
 * The current file name is shared state: an empty one makes saveSong ask, and a refused load
 * forgets it.
 */
#include "app/file_commands.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/saving_changes.h"
#include "app/song_files.h"
#include "edit/clipboard.h"
#include "platform/dir_listing.h"
#include "platform/error_report.h"
#include "platform/rename_file.h"
#include "screen/dialog.h"
#include "screen/file_selector.h"
#include "screen/message.h"
#include "screen/sound.h"
#include "screen/status_window.h"
#include "screen/window.h"
#include "store/undo.h"
#include "time/markers.h"
#include "views/position_window.h"
#include "views/view_framework.h"
#include "workfile/byte_stream.h"
#include "workfile/clipboard_file.h"
#include "workfile/load_song.h"

namespace tram::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kWorkFilePattern = "*.WRK";
constexpr std::string_view kAnyFilePattern = "*.*";
constexpr std::string_view kDirectoryLabel = "Enter new directory...";
constexpr std::string_view kNewNameLabel = "Enter new name:";
// A one-field prompt is the field, its label and 8 more columns wide, and a
// centred box of more than 79 columns would start left of the screen.
constexpr int kWidestPrompt = 79;
// Together with kWidestPrompt this fixes the directory field: the 22 characters of kDirectoryLabel
// leave 79 - 8 - 22 = 49 columns. A longer label narrows the field by as much.
constexpr int kPromptExtraColumns = 8;

// Lets a FileHandle close its file on each way out of a command. unique_ptr does not call the
// deleter for a null pointer, so fclose never gets one.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Strips blanks at both ends but keeps those inside, so "  A B " gives "A B", which the name rules
// can then refuse. Text of blanks alone gives an empty string. Tabs are not stripped.
std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// Looks at the name itself without following a symbolic link, so a link whose target is gone still
// counts as existing and mayReplace asks before it is replaced.
bool exists(const std::string& name) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(name, ec));
}

// Gives an empty string when the directory cannot be found out; fileNameDefaults then leaves a
// relative file name unjoined.
std::string currentDirectoryText() {
    auto dir = platform::currentDirectory();
    return dir ? *dir : std::string();
}

// An existing target is replaced only when the user agrees.
bool mayReplace(const std::string& name, std::string_view question) {
    if (!exists(name)) return true;
    screen::beep();
    // Only the answer 1 counts as consent; any other result keeps the existing file.
    return screen::askYesNo(question, 1) == 1;
}

// Load and Merge read regular files only: a FIFO would block for ever.
FileHandle openToRead(const std::string& name) {
    // The handle stays null both for a file that is not regular and for a failed fopen. The
    // message has then been shown, so the caller only has to return.
    FileHandle file;
    if (platform::isRegularFile(name)) file.reset(std::fopen(name.c_str(), "rb"));
    if (!file) reportError("Cannot open file", name);
    return file;
}

}  // namespace

// Splits the full name into the two fields: "SONG.WRK" with the current directory "/data" becomes
// "/data/SONG.WRK", giving the name "SONG" and the path "/data". The extension is dropped here
// because fileNameFromFields adds it again.
FileNameFields fileNameDefaults(const std::string& currentFile, const std::string& currentDir) {
    FileNameFields fields;
    std::string directory = currentDir;
    if (!currentFile.empty()) {
        fs::path file(currentFile);
        if (file.is_relative() && !currentDir.empty()) file = fs::path(currentDir) / file;
        // A name longer than its field would come back cut, naming another file.
        fields.name = file.stem().string();
        if (fields.name.size() > static_cast<std::size_t>(kFileNameColumns)) fields.name.clear();
        directory = file.parent_path().string();
    }
    // A directory of 63 characters still fits; with 64 the path stays empty and the flag is set,
    // without which fileNameFromFields would refuse the untouched dialog.
    if (directory.size() > static_cast<std::size_t>(kFilePathColumns)) {
        fields.mayPathBeEmpty = true;
        return fields;
    }
    fields.path = directory;
    return fields;
}

// Trims first, so only blanks inside a field cause a refusal. "SONG" with "/data" gives
// "/data/SONG.WRK", and a path that already ends in "/", the root included, gets no second one.
std::optional<std::string> fileNameFromFields(const FileNameFields& fields) {
    const std::string name = trimmed(fields.name);
    const std::string path = trimmed(fields.path);
    if (name.empty() || name.find_first_of(" /") != std::string::npos ||
        path.find(' ') != std::string::npos)
        return std::nullopt;
    if (path.empty() && !fields.mayPathBeEmpty) return std::nullopt;
    const std::string file = name + ".WRK";
    if (path.empty()) return file;
    return path.back() == '/' ? path + file : path + "/" + file;
}

std::optional<std::string> askFileNameToWrite(const std::string& prefillFrom) {
    static constexpr screen::DialogItem kItems[] = {
        {2, 2, "Name:", screen::kTextItem, 0, kFileNameColumns},
        {5, 2, "Path:", screen::kTextItem, 0, kFilePathColumns},
    };
    static constexpr screen::DialogBox kDialog{"File Name", 12, 76, kItems};
    // The fields live outside the loop, so after a refusal the dialog opens again with the typed
    // text, and mayPathBeEmpty keeps its first value throughout.
    FileNameFields fields = fileNameDefaults(prefillFrom, currentDirectoryText());
    for (;;) {
        if (screen::runDialog(kDialog, {&fields.name, &fields.path}) != screen::kDialogAccepted)
            return std::nullopt;
        fields.name = trimmed(fields.name);
        fields.path = trimmed(fields.path);
        if (auto file = fileNameFromFields(fields)) return file;
        reportError(kSpacesMessage, kTryAgain);
    }
}

// Tries the name as withWorkFileExtension gives it before the lower-case form, so "SONG.WRK" wins
// when both exist. When neither does, the first form comes back and the caller's error message
// shows that one.
std::string workFileToRead(const std::string& name) {
    const std::string file = withWorkFileExtension(name);
    if (exists(file)) return file;
    const fs::path path(file);
    if (path.extension() == ".WRK") {
        std::string lower = fs::path(path).replace_extension(".wrk").string();
        if (exists(lower)) return lower;
    }
    return file;
}

bool saveSong() {
    std::string name = currentFileName();
    if (name.empty()) {
        auto asked = askFileNameToWrite(name);
        if (!asked) return false;
        name = *asked;
        // Asked only for a name just typed. Saving again under the current name replaces the file
        // without a question.
        if (!mayReplace(name, "File already exists -- replace it?")) return false;
    }
    screen::showPleaseWait();
    const bool saved = saveWorkFile(name);
    // Runs after a failed save too; the result was kept beforehand for callers that must know
    // whether the song was written.
    screen::updateStatusAndRedraw(screen::kStatusFileName);
    return saved;
}

void saveCommand() {
    saveSong();
}

void saveAsCommand() {
    // The dialog starts from the current name, so accepting it unchanged meets the existing file
    // and the replace question.
    auto name = askFileNameToWrite(currentFileName());
    if (!name) return;
    if (!mayReplace(*name, "A file of that name already exists -- replace it?")) return;
    screen::showPleaseWait();
    saveWorkFile(*name);
    screen::updateStatusAndRedraw(screen::kStatusFileName);
}

bool loadSongFile(const std::string& name) {
    const std::string file = workFileToRead(name);
    // Tested before loadWorkFile is called, so a directory or a FIFO never reaches the loader.
    if (!platform::isRegularFile(file)) {
        std::error_code ec;
        // The name with ".WRK" added would only hide what the user typed.
        if (fs::is_directory(name, ec) || fs::is_directory(file, ec))
            reportError(name + " is a directory");
        else
            reportError("Cannot open file", file);
        forgetCurrentFileName();
        return false;
    }
    screen::showPleaseWait();
    return loadWorkFile(file);
}

// The markers, the active view, the status values and the position window are renewed first;
// redrawScreen comes last to show the result.
void redrawEverything() {
    time::invalidateMarkerDisplays();
    views::refreshActiveView();
    screen::updateStatus(screen::kStatusAll);
    views::updatePositionWindow(true);
    screen::redrawScreen();
}

void loadCommand() {
    if (!confirmDiscardingChanges()) return;
    std::string chosen;
    if (screen::selectFile(chosen, kWorkFilePattern) == 0) return;
    // The result is not needed: the redraw follows a refused load as well, because the refusal has
    // already dropped the current file name.
    loadSongFile(chosen);
    redrawEverything();
}

// Reads the chosen file into the clipboard and leaves pasting to the user. A file of another
// format leaves the undo store alone; every other outcome clears it, failed reads included.
void mergeCommand() {
    std::string chosen;
    if (screen::selectFile(chosen, kWorkFilePattern) == 0) return;
    FileHandle file = openToRead(chosen);
    if (!file) return;
    screen::showPleaseWait();
    workfile::FileSource source(file.get());
    const workfile::LoadOutcome outcome = workfile::readClipboard(source);
    // The source reads through the bare pointer, so the file may be closed only once readClipboard
    // has returned. Closing here also means it is not held open while messages wait.
    file.reset();
    if (outcome.code == workfile::LoadCode::NotThisFormat) {
        reportError("Not a Trambelo 2.0 file", "");
    } else {
        // The clipboard changed: an Undo of an earlier Cut would paste it into the song.
        store::clearUndo();
        if (outcome.code != workfile::LoadCode::Loaded) {
            const workfile::LoadMessage message = workfile::loadFailureMessage(outcome);
            reportError(message.main, message.detail);
        }
    }
    screen::updateStatusAndRedraw(screen::kStatusTotals);
}

// Writes the clipboard as a work file. The dialog offers the song's own name, so the replace
// question is what stands between an unchanged name and the song's file.
void extractCommand() {
    auto name = askFileNameToWrite(currentFileName());
    if (!name) return;
    if (!mayReplace(*name, "A file of that name already exists -- replace it?")) return;
    screen::showPleaseWait();
    writeWorkBytes(*name, workfile::clipboardSongBytes());
    screen::redrawScreen();
}

int directoryFieldWidth() {
    return kWidestPrompt - kPromptExtraColumns - static_cast<int>(kDirectoryLabel.size());
}

void directoryCommand() {
    const int width = directoryFieldWidth();
    std::string directory = currentDirectoryText();
    // A directory wider than the field is not offered, since accepting it cut would change to
    // another place.
    if (directory.size() > static_cast<std::size_t>(width)) directory.clear();
    for (;;) {
        if (screen::promptText(directory, kDirectoryLabel, 0, width) != screen::kDialogAccepted)
            return;
        // An empty answer leaves the directory as it is. A failed change asks again with the typed
        // text still in the field.
        directory = trimmed(directory);
        if (directory.empty()) return;
        if (platform::changeDirectory(directory)) return;
        reportError("Invalid directory", directory);
    }
}

// Dots inside a name are allowed. The names "." and ".." are refused because, for a file without
// an extension, they would name a directory.
bool isAcceptableNewName(std::string_view name) {
    return !name.empty() && name.find_first_of(" /") == std::string_view::npos && name != "." &&
           name != "..";
}

void renameCommand() {
    std::string chosen;
    if (screen::selectFile(chosen, kAnyFilePattern) == 0) return;
    const fs::path old(chosen);
    // A name longer than the field would come back cut and rename the file to
    // something else, so such a name is not offered.
    const std::string stem = old.stem().string();
    std::string name = stem.size() <= kFileNameColumns ? stem : std::string();
    for (;;) {
        if (screen::promptText(name, kNewNameLabel, 0, kFileNameColumns) != screen::kDialogAccepted)
            return;
        name = trimmed(name);
        if (name.empty()) return;  // nothing typed: nothing to rename to
        if (isAcceptableNewName(name)) break;
        reportError(kSpacesMessage, kTryAgain);
    }
    // Only the stem changes: "/data/SONG.WRK" renamed to "NEW" becomes "/data/NEW.WRK", in the
    // same directory and with the same extension.
    const std::string target = (old.parent_path() / (name + old.extension().string())).string();
    // An unchanged name ends the command quietly; renameNoReplace would otherwise be given a
    // target that already exists.
    if (target == chosen) return;
    Result<Done> renamed = platform::renameNoReplace(chosen, target);
    if (!renamed) reportError("Cannot rename.", renamed.error().detail);
}

void eraseCommand() {
    std::string chosen;
    if (screen::selectFile(chosen, kAnyFilePattern) == 0) return;
    const std::string question =
        "Sure you want to delete " + fs::path(chosen).filename().string() + "?";
    if (screen::askYesNo(question, 1) != 1) return;
    std::error_code ec;
    // fs::remove returns false without setting an error when the file is already gone, so the
    // message for that case is made by hand. A symbolic link is removed itself, not its target.
    if (!fs::remove(chosen, ec))
        reportError("Cannot delete file",
                    ec ? ec.message()
                       : std::make_error_code(std::errc::no_such_file_or_directory).message());
}

}  // namespace tram::app
