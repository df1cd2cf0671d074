// tramtool: reads work files through the program's own reader, for people and
// scripts. info shows a summary, dump a diff-able text of every chunk and
// event, check tells whether the program would load the file, convert turns
// work files and MIDI files into each other, render plays a song into a WAV.
// Exit codes: 0 done, 1 wrong use, 2 a file cannot be opened, loaded or written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "commands.h"
#include "midi/song_render.h"
#include "platform/rename_file.h"
#include "platform/state_reset.h"
#include "workfile/byte_stream.h"
#include "workfile/load_song.h"
#include "workfile/song_summary.h"
#include "workfile/work_file_dump.h"
#include "workfile/work_file_writer.h"

namespace {

using namespace tram;

using tramtool::kNotLoaded;
using tramtool::kUsageError;

constexpr const char* kUsage =
    "usage: tramtool info FILE    summary of a work file\n"
    "       tramtool dump FILE    every chunk and event, one line each\n"
    "       tramtool check FILE   exit 0 when the file loads, 2 when not\n"
    "       tramtool convert IN OUT\n"
    "                             between .wrk and .mid/.midi, by the extensions\n"
    "       tramtool render SONG OUT.wav [--rate N]\n"
    "                             plays the song into 16-bit stereo (44100 Hz)\n";

int usage() {
    std::fputs(kUsage, stderr);
    return kUsageError;
}

// Owns the open file for one command. Only regular files are opened, as the
// program opens them: a FIFO would block for ever.
class OpenFile {
  public:
    explicit OpenFile(const char* path)
        : file_(platform::isRegularFile(path) ? std::fopen(path, "rb") : nullptr) {}
    ~OpenFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    std::FILE* get() const { return file_; }

  private:
    std::FILE* file_;
};

void printMessage(std::string_view main, std::string_view detail) {
    std::string line(main);
    if (!detail.empty()) line += std::string(": ") + std::string(detail);
    std::fprintf(stderr, "%s\n", line.c_str());
}

int cannotOpen(const char* path) {
    printMessage("Cannot open file", path);
    return kNotLoaded;
}

// Loads the file into the song; prints the reason and gives false when it does not load.
bool load(std::FILE* file, const char* path, workfile::LoadOutcome& outcome) {
    workfile::FileSource source(file);
    outcome = workfile::loadSong(source, path);
    if (outcome.code == workfile::LoadCode::Loaded) return true;
    auto message = workfile::loadFailureMessage(outcome);
    printMessage(message.main, message.detail);
    return false;
}

int runCheck(const char* path) {
    OpenFile file(path);
    if (file.get() == nullptr) return cannotOpen(path);
    workfile::LoadOutcome outcome;
    if (!load(file.get(), path, outcome)) return kNotLoaded;
    for (const auto& notice : outcome.notices) printMessage(notice.main, notice.detail);
    return 0;
}

int runInfo(const char* path) {
    OpenFile file(path);
    if (file.get() == nullptr) return cannotOpen(path);
    workfile::LoadOutcome outcome;
    if (!load(file.get(), path, outcome)) return kNotLoaded;
    std::fputs(workfile::songSummary(outcome.format).c_str(), stdout);
    return 0;
}

int printDump(workfile::ByteSource& source) {
    workfile::DumpResult dump = workfile::dumpWorkFile(source);
    std::fputs(dump.text.c_str(), stdout);
    if (dump.code == workfile::LoadCode::Loaded) return 0;
    workfile::LoadOutcome failed;
    failed.code = dump.code;
    failed.detail = dump.detail;
    auto message = workfile::loadFailureMessage(failed);
    printMessage(message.main, message.detail);
    return kNotLoaded;
}

int runDump(const char* path) {
    OpenFile file(path);
    if (file.get() == nullptr) return cannotOpen(path);
    workfile::FileSource source(file.get());
    workfile::DumpResult probe = workfile::dumpWorkFile(source);
    if (probe.code != workfile::LoadCode::NotThisFormat) {
        source.seek(0);
        return printDump(source);
    }
    // An older release: translate it and dump the song as this program writes it.
    workfile::LoadOutcome outcome;
    if (!load(file.get(), path, outcome)) return kNotLoaded;
    std::printf("translated from %s\n", std::string(workfile::formatName(outcome.format)).c_str());
    auto bytes = workfile::songBytes();
    workfile::SpanSource written(bytes);
    return printDump(written);
}

}  // namespace

// render SONG OUT.wav [--rate N]
static int render(int argc, char** argv) {
    int rate = tram::midi::kDefaultRenderRate;
    if (argc == 6 && std::string_view(argv[4]) == "--rate") {
        char* end = nullptr;
        const long asked = std::strtol(argv[5], &end, 10);
        if (*end != '\0' || asked < 8000 || asked > 192000) return usage();
        rate = static_cast<int>(asked);
    } else if (argc != 4) {
        return usage();
    }
    return tramtool::runRender(argv[2], argv[3], rate);
}

int main(int argc, char** argv) {
    // Asked for, the usage is an answer, not a mistake.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 3) return usage();
    tram::resetAllState();  // a fresh heap and a new song
    std::string_view command = argv[1];
    if (command == "convert") return argc == 4 ? tramtool::runConvert(argv[2], argv[3]) : usage();
    if (command == "render") return render(argc, argv);
    if (argc != 3) return usage();
    if (command == "info") return runInfo(argv[2]);
    if (command == "dump") return runDump(argv[2]);
    if (command == "check") return runCheck(argv[2]);
    return usage();
}
