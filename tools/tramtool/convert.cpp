/*
 * Turns a work file or a MIDI file into either of the two formats, going by the extensions of the
 * names. Loading fills the program's current song instead of handing one back, and the writers
 * take no argument and serialise that song, so a load has to succeed before anything is written.
 * Results and errors go to stderr.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/rename_file.h"
#include "platform/safe_write.h"
#include "workfile/byte_stream.h"
#include "workfile/load_song.h"
#include "workfile/smf_reader.h"
#include "workfile/smf_writer.h"
#include "workfile/work_file_writer.h"

namespace tramtool {

namespace {

using namespace tram;

enum class Kind { Work, Midi, Unknown };

// Goes by the name alone, never the content. "SONG.MID" gives ".mid" and so Midi; a name without
// an extension, or a bare ".mid", gives an empty extension and so Unknown.
Kind kindOf(const char* path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".wrk") return Kind::Work;
    if (ext == ".mid" || ext == ".midi") return Kind::Midi;
    return Kind::Unknown;
}

// Notices are printed but do not make the import fail; only an unreadable, oversized or rejected
// file gives false.
bool importMidi(const char* path) {
    std::vector<std::uint8_t> bytes;
    const workfile::SmfFileRead read = workfile::readSmfFile(path, bytes);
    if (read != workfile::SmfFileRead::Read) {
        if (read == workfile::SmfFileRead::TooLarge)
            std::fprintf(stderr, "%s: The file is too large for a song\n", workfile::kCannotImport);
        else
            std::fprintf(stderr, "Cannot open file: %s\n", path);
        return false;
    }
    const workfile::SmfImport import = workfile::importSmf(bytes);
    if (!import.imported) {
        std::fprintf(stderr, "%s: %s\n", import.main.c_str(), import.detail.c_str());
        return false;
    }
    std::fprintf(stderr, "%s: %d tracks, %u notes\n", path, import.tracks, import.notes);
    for (const std::string& notice : import.notices) std::fprintf(stderr, "%s\n", notice.c_str());
    return true;
}

bool loadWork(const char* path) {
    std::FILE* file = platform::isRegularFile(path) ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        std::fprintf(stderr, "Cannot open file: %s\n", path);
        return false;
    }
    workfile::FileSource source(file);
    const workfile::LoadOutcome outcome = workfile::loadSong(source, path);
    // Closed before the outcome is examined, so the success and failure paths both release the
    // file.
    std::fclose(file);
    if (outcome.code != workfile::LoadCode::Loaded) {
        const auto message = workfile::loadFailureMessage(outcome);
        std::fprintf(stderr, "%s: %s\n", message.main.c_str(), message.detail.c_str());
        return false;
    }
    return true;
}

bool write(const char* path, const std::vector<std::uint8_t>& bytes) {
    const auto written = platform::writeFileSafely(path, bytes);
    if (!written) {
        std::fprintf(stderr, "Cannot save %s: %s\n", path, written.error().detail.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Gives true only when the song is loaded; on false the reason has already been printed, so
// callers just return their exit code.
bool loadAnySong(const char* path) {
    switch (kindOf(path)) {
        case Kind::Midi:
            return importMidi(path);
        case Kind::Work:
            return loadWork(path);
        case Kind::Unknown:
            break;
    }
    std::fprintf(stderr, "%s: not a .wrk, .mid or .midi file\n", path);
    return false;
}

int runConvert(const char* in, const char* out) {
    // Both names are checked before loading, so a bad output name is reported as wrong use and no
    // file is touched.
    if (kindOf(in) == Kind::Unknown || kindOf(out) == Kind::Unknown) {
        std::fprintf(stderr, "convert: the names must end in .wrk, .mid or .midi\n");
        return kUsageError;
    }
    if (!loadAnySong(in)) return kNotLoaded;
    // The input's kind plays no part here: .wrk to .wrk is accepted and writes the loaded song out
    // afresh.
    if (kindOf(out) == Kind::Work) {
        if (!write(out, workfile::songBytes())) return kNotLoaded;
        std::fprintf(stderr, "wrote %s\n", out);
        return 0;
    }
    const workfile::SmfExport exported = workfile::exportSmf();
    if (!write(out, exported.bytes)) return kNotLoaded;
    std::fprintf(stderr, "wrote %s: %d tracks, %u notes\n", out, exported.tracks, exported.notes);
    for (const std::string& notice : exported.notices) std::fprintf(stderr, "%s\n", notice.c_str());
    return 0;
}

}  // namespace tramtool
