// The work file in use: its name, and the core load and save that the command line, the File
// commands, the quit path and auto-save share. Saving always goes through the
// safe writer, so a failed save never costs the file that was there. Messages
// are reported here; the questions around them belong to the commands.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tram::app {

inline constexpr std::string_view kAutoSaveFileName = "AUTOSAVE.WRK";

struct SongFilesState {
    std::string currentFileName;             // as loaded or saved; empty: none yet
    bool hasAutoSaveTime = false;            // the auto-save timer has taken its first time
    std::uint64_t autoSaveTakenSeconds = 0;  // monotonic seconds of that time
};

extern SongFilesState songFiles;
void resetSongFiles();

// Tells the interface the song's settings after a load or New cleared the song
// (the reader and the clear send nothing); losing contact is reported.
void resyncAfterLoad();

const std::string& currentFileName();
void forgetCurrentFileName();

// A name without an extension gets ".WRK" (the command line and Load).
std::string withWorkFileExtension(std::string_view name);

// Loads a work file as Load does: clears the song, clipboard, undo and work
// changed, takes the name on success, reports every failure ("Cannot open
// file" with the name, or what the reader found) and then forgets the name. A
// file of neither format leaves the song and its work-changed mark as they
// were. True when a song was loaded.
bool loadWorkFile(const std::string& name);

// The whole song into the file, through the safe writer. Reports a failure
// ("Cannot open file" with the name when the file cannot be made, "Cannot
// save:" with the system's words when writing fails, or a device error's text
// with "Cannot save file"); the file that was there is then kept as it was.
bool writeWorkFile(const std::filesystem::path& path);
// The same for bytes already made (Extract's clipboard file).
bool writeWorkBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// writeWorkFile, then the name becomes current and work changed is cleared.
bool saveWorkFile(const std::string& name);

// Writes AUTOSAVE.WRK in the current directory without touching the current
// name or work changed; a link found under that name is replaced, not followed. Reports nothing:
// the caller says what fits its moment (the error's detail is the system's text).
Result<Done> writeAutoSave();

// The timer the idle hook runs: the first call only takes the time; later,
// with work changed and the interval passed, saves to AUTOSAVE.WRK. A failure
// is reported with "Disabling auto-save" and turns auto-save off.
void runAutoSaveTimer(std::uint64_t nowSeconds);

}  // namespace tram::app
