// Wake-ups of the idle program: the real binary (trambelo, beside this benchmark) runs on a
// pseudo terminal in the Track view with the virtual interface present (MIDI to none), and
// every thread's voluntary context switches (each one a sleep that ended) are counted from
// /proc over the measured time, after a few seconds to settle. Prints each thread's count
// and, last, "idle_wakeups_per_s: X". The goal is at most 5.
// Options: --seconds N (measured time, default 10); --fifo-input (MIDI In from a named pipe
// whose one writer has come and gone, the case where a reader could find a hang-up each time);
// --play (the program plays a song of 16 tracks of eighths at 240 ticks a second, started
// with F4, and the last line is "playing_wakeups_per_s: X" instead: the whole program, its
// status refresh included); --record (the same song, recording on track 1 with F3 while the
// others play; the last line is "recording_wakeups_per_s: X").
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/state_reset.h"
#include "wake_ups.h"
#include "workfile/work_file_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kSettleSeconds = 3;

// Reads and drops what the program writes, so it never blocks on a full terminal.
void drainFor(int master, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    char buffer[4096];
    while (Clock::now() < until) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0 && read(master, buffer, sizeof buffer) <= 0) usleep(10000);
    }
}

// The shared song, long enough to outlast the measurement, as a work file.
bool writePlaySong(const fs::path& file, int seconds) {
    tram::resetAllState();
    const auto ticks =
        static_cast<std::uint32_t>((seconds + 10) * tram::bench::kEighthsTicksPerSecond);
    if (!tram::bench::buildEighthsSong(ticks)) return false;
    const std::vector<std::uint8_t> bytes = tram::workfile::songBytes();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

pid_t startProgram(const fs::path& program, const fs::path& directory, const fs::path& fifo,
                   const fs::path& song, int& master) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
    const pid_t child = fork();
    if (child != 0) {
        close(slave);
        return child;
    }
    close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    if (slave > 2) close(slave);
    if (chdir(directory.c_str()) != 0) std::_Exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("TRAM_MPU", "virtual", 1);
    setenv("TRAM_MIDI_OUT", "none", 1);
    setenv("TRAM_MIDI_IN", fifo.empty() ? "none" : ("raw:" + fifo.string()).c_str(), 1);
    unsetenv("TRAM_TERM");
    if (song.empty())
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    else
        execl(program.c_str(), program.c_str(), song.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
}

void stopProgram(pid_t child, int master) {
    kill(child, SIGTERM);  // the program leaves through its normal exit
    for (int i = 0; i < 50; ++i) {
        drainFor(master, 0.1);
        if (waitpid(child, nullptr, WNOHANG) == child) return;
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    bool fifoInput = false;
    bool play = false;
    bool record = false;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[i + 1]));
        fifoInput = fifoInput || std::strcmp(argv[i], "--fifo-input") == 0;
        record = record || std::strcmp(argv[i], "--record") == 0;
        play = play || record || std::strcmp(argv[i], "--play") == 0;
    }
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "trambelo";
    if (!fs::exists(program)) {
        std::printf("no program at %s\n", program.c_str());
        return 1;
    }
    char pattern[] = "/tmp/bench_idle_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path directory = pattern;
    const fs::path fifo = fifoInput ? directory / "midi_in" : fs::path{};
    if (fifoInput && mkfifo(fifo.c_str(), 0600) != 0) return 1;
    const fs::path song = play ? directory / "play.WRK" : fs::path{};
    if (play && !writePlaySong(song, seconds)) {
        std::printf("the song could not be written\n");
        return 1;
    }
    int master = -1;
    const pid_t child = startProgram(program, directory, fifo, song, master);
    if (child < 0) return 1;
    drainFor(master, kSettleSeconds);
    if (play) {  // F4: play from Now; F3: record
        const std::string key = record ? "\x1bOR" : "\x1bOS";
        if (write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) return 1;
        drainFor(master, kSettleSeconds);
    }
    if (fifoInput) {  // a writer comes and goes: the pipe has no writer from now on
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) {
            std::printf("the program did not open its MIDI input pipe\n");
            stopProgram(child, master);
            return 1;
        }
        close(writer);
        drainFor(master, 1);
    }
    if (waitpid(child, nullptr, WNOHANG) == child) {
        std::printf("the program ended before it was measured\n");
        return 1;
    }
    const std::map<int, tram::bench::ThreadCount> before =
        tram::bench::wakeUpsByThread("/proc/" + std::to_string(child) + "/task");
    const auto start = Clock::now();
    drainFor(master, seconds);
    const std::map<int, tram::bench::ThreadCount> after =
        tram::bench::wakeUpsByThread("/proc/" + std::to_string(child) + "/task");
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    stopProgram(child, master);
    close(master);
    std::error_code ec;
    fs::remove_all(directory, ec);

    if (play)
        std::printf(
            "%s %d tracks of eighths at %d ticks a second (every one with a clock "
            "for the host), MIDI to none, %.1f s after %d s to settle\n",
            record ? "recording on track 1 and playing" : "playing", tram::bench::kEighthsTracks,
            tram::bench::kEighthsTicksPerSecond, elapsed.count(), kSettleSeconds);
    else
        std::printf("idle Track view, MIDI to none, MIDI In %s, %.1f s after %d s to settle\n",
                    fifoInput ? "a pipe without writer" : "none", elapsed.count(), kSettleSeconds);
    long total = 0;
    for (const auto& [thread, count] : after) {
        const auto was = before.find(thread);
        const long woke = count.wakeUps - (was == before.end() ? 0 : was->second.wakeUps);
        std::printf("thread %d (%s): %ld wake-ups\n", thread, count.name.c_str(), woke);
        total += woke;
    }
    if (play) {
        std::printf("ticks_per_s: %d\n", tram::bench::kEighthsTicksPerSecond);
        std::printf("%s_wakeups_per_s: %.2f\n", record ? "recording" : "playing",
                    static_cast<double>(total) / elapsed.count());
    } else {
        std::printf("idle_wakeups_per_s: %.2f\n", static_cast<double>(total) / elapsed.count());
    }
    return 0;
}
