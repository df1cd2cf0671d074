// The File menu's commands around the work file: Load, Save, Save As, Merge,
// Extract, the directory change, Rename and Erase, with the "File Name" dialog
// that asks where to write. Every write goes through the safe writer, so no
// failure costs the file that was there; Load and Merge open regular files
// only. The name rules of the dialog are pure functions for the tests.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tram::app {

inline constexpr int kFileNameColumns = 8;   // the "Name:" field
inline constexpr int kFilePathColumns = 63;  // the "Path:" field
inline constexpr std::string_view kSpacesMessage = "You can't put spaces in DOS filenames.";
inline constexpr std::string_view kTryAgain = "Try again.";

// What the "File Name" dialog edits.
struct FileNameFields {
    std::string name;             // without extension
    std::string path;             // the directory; empty: relative to the current directory
    bool mayPathBeEmpty = false;  // the directory was too long to show, so empty means it
};

// The dialog's first values: the current file's name and directory, or an
// empty name and the current directory. Neither is ever shown cut: a name
// longer than the Name field leaves it empty, and a directory longer than the
// Path field leaves that empty, names then being relative to it.
FileNameFields fileNameDefaults(const std::string& currentFile, const std::string& currentDir);
// The file the accepted fields name (path, "/", name and ".WRK"), or nothing
// when they must be refused with the spaces message: an empty name, a space in
// either field, a "/" in the name, or an empty path that was not allowed.
std::optional<std::string> fileNameFromFields(const FileNameFields& fields);

// The "File Name" dialog, asked again after a refused name. Nothing when cancelled.
std::optional<std::string> askFileNameToWrite(const std::string& prefillFrom);

// The file Load reads for a typed or chosen name: "name.WRK", or "name.wrk"
// beside it when only that exists.
std::string workFileToRead(const std::string& name);

// The views, the status window, the position window and the markers drawn again.
void redrawEverything();

// Loads a work file by a typed, chosen or command-line name (through
// workFileToRead): anything but a regular file is refused with "Cannot open
// file" and the name is forgotten. True when a song was loaded.
bool loadSongFile(const std::string& name);

// Saves under the current name, asking for one when there is none; an existing
// file is replaced only when the user agrees. True only when a file was written.
bool saveSong();

void loadCommand();
void saveCommand();
void saveAsCommand();
void mergeCommand();
void extractCommand();
void directoryCommand();  // the File menu's "Drive"
void renameCommand();
void eraseCommand();

// The rename prompt's rule: no blanks, no "/", and not "." or "..".
bool isAcceptableNewName(std::string_view name);
// The prompt field for a directory: as wide as fits 80 columns beside its label.
int directoryFieldWidth();

}  // namespace tram::app
