#include "app/song_files.h"

#include <cstdio>
#include <memory>

#include "app/options.h"
#include "midi/playback.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_service.h"
#include "platform/disk_errors.h"
#include "platform/error_report.h"
#include "platform/safe_write.h"
#include "platform/state_reset.h"
#include "store/song_settings.h"
#include "store/work_changed.h"
#include "sysx/sysex_send.h"
#include "time/markers.h"
#include "time/tempo_map.h"
#include "workfile/byte_stream.h"
#include "workfile/load_song.h"
#include "workfile/load_status.h"
#include "workfile/work_file_writer.h"

namespace tram::app {

SongFilesState songFiles;

void resetSongFiles() {
    songFiles = {};
}
TRAM_REGISTER_RESET(300, resetSongFiles);

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

struct WriteOutcome {
    Result<Done> result;
    bool wasOpened = false;  // the temporary file was made: a failure came while writing
};

// Through the safe writer. AUTOSAVE.WRK has a fixed name in a directory
// others may write to, so a link found there is replaced, never followed.
WriteOutcome writeSafely(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         bool followsLinks) {
    platform::SafeFile file(path, followsLinks);
    file.write(bytes);
    Result<Done> result = file.commit();
    return {std::move(result), file.wasOpened()};
}

// Sets the device-error record for an errno that means the device failed.
bool isDeviceError(const Error& error) {
    return platform::noteDiskErrno(error.code, platform::DiskAccess::Write) &&
           platform::diskError();
}

}  // namespace

void resyncAfterLoad() {
    // The driver keeps what it is told even with no interface, so the song's clock
    // source, thru, channels, record filter and tempo offset are what the resync sends.
    mpu::mpuSetClockSource(midi::clockSourceSetting());
    mpu::mpuMidiThru(store::songSettings.midiThru != 0);
    mpu::mpuSetAcceptableChannels(store::songSettings.recordChannels);
    mpu::setRecordFilter(store::songSettings.recordFilter);
    mpu::mpuSetRelativeTempo(time::currentTempoOffsetValue());
    if (!startup.isMpuPresent) return;
    if (mpu::mpuReinit()) return;
    startup.isMpuPresent = false;
    reportError("Lost contact with MPU-401!!!", "Play/record disabled");
}

const std::string& currentFileName() {
    return songFiles.currentFileName;
}
void forgetCurrentFileName() {
    songFiles.currentFileName.clear();
}

std::string withWorkFileExtension(std::string_view name) {
    const std::filesystem::path path(name);
    if (path.has_extension()) return std::string(name);
    return std::string(name) + ".WRK";
}

bool loadWorkFile(const std::string& name) {
    FileHandle file(std::fopen(name.c_str(), "rb"));
    if (!file) {
        reportError("Cannot open file", name);
        forgetCurrentFileName();
        return false;
    }
    workfile::FileSource source(file.get());
    const workfile::LoadOutcome outcome = workfile::loadSong(source, name);
    file.reset();
    const workfile::LoadMessage message = workfile::loadFailureMessage(outcome);
    if (outcome.code == workfile::LoadCode::NotThisFormat) {
        // Neither format: the song, its changes, undo and the clipboard stay as they were.
        reportError(message.main, message.detail);
        workfile::showLoadStatus({});
        forgetCurrentFileName();
        return false;
    }
    // The song, the clipboard and undo were cleared as New clears them.
    store::clearWorkChanged();
    if (outcome.code != workfile::LoadCode::Loaded) {
        reportError(message.main, message.detail);
        resyncAfterLoad();  // the cleared song's settings, as after New
        forgetCurrentFileName();
        return false;
    }
    songFiles.currentFileName = name;
    for (const workfile::LoadNotice& notice : outcome.notices)
        reportError(notice.main, notice.detail);
    resyncAfterLoad();
    time::setNow(time::nowTick());  // through the setter, so the moved mark is set
    // The banks marked Auto go to the instruments; without an interface that would only beep.
    if (mpu::mpuPresent()) sysx::sendAutoSlots();
    return true;
}

bool writeWorkFile(const std::filesystem::path& path) {
    return writeWorkBytes(path, workfile::songBytes());
}

bool writeWorkBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    platform::clearDiskError();
    const WriteOutcome outcome = writeSafely(path, bytes, true);
    if (outcome.result) return true;
    if (isDeviceError(outcome.result.error())) {
        reportError(platform::diskErrorText(), "Cannot save file");
        platform::clearDiskError();
    } else if (!outcome.wasOpened) {
        reportError("Cannot open file", path.string());
    } else {
        reportError("Cannot save:", outcome.result.error().detail);
    }
    return false;
}

bool saveWorkFile(const std::string& name) {
    if (!writeWorkFile(name)) return false;
    songFiles.currentFileName = name;
    store::clearWorkChanged();
    return true;
}

Result<Done> writeAutoSave() {
    return writeSafely(std::string(kAutoSaveFileName), workfile::songBytes(), false).result;
}

void runAutoSaveTimer(std::uint64_t nowSeconds) {
    const unsigned minutes = store::songSettings.autoSaveMinutes;
    if (minutes == 0) return;
    if (!songFiles.hasAutoSaveTime) {
        songFiles.hasAutoSaveTime = true;
        songFiles.autoSaveTakenSeconds = nowSeconds;
        return;
    }
    if (!store::isWorkChanged()) return;
    if (nowSeconds - songFiles.autoSaveTakenSeconds < std::uint64_t{minutes} * 60) return;
    platform::clearDiskError();
    const WriteOutcome outcome =
        writeSafely(std::string(kAutoSaveFileName), workfile::songBytes(), false);
    songFiles.autoSaveTakenSeconds = nowSeconds;
    if (outcome.result) return;
    store::songSettings.autoSaveMinutes = 0;
    if (isDeviceError(outcome.result.error())) {
        reportError(platform::diskErrorText(), "Disabling auto-save");
        platform::clearDiskError();
    } else if (!outcome.wasOpened) {
        reportError("Cannot open auto-save file", "Disabling auto-save");
    } else {
        reportError("Disabling auto-save", outcome.result.error().detail);
    }
}

}  // namespace tram::app
