// Wake-ups of the idle program: the real binary (trambelo, beside this benchmark) runs on a
// pseudo terminal in the Track view with the virtual interface present (MIDI to none), and
// every thread's voluntary context switches (each one a sleep that ended) are counted from
// /proc over the measured time, after a few seconds to settle. Prints each thread's count
// and, last, "idle_wakeups_per_s: X". The goal is at most 5.
// Options: --seconds N (measured time, default 10); --fifo-input (MIDI In from a named pipe
// whose one writer has come and gone, the case where a reader could find a hang-up each time).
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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kSettleSeconds = 3;

// Voluntary context switches of each thread of the process, by thread id.
std::map<int, long> wakeUpsByThread(pid_t pid) {
    std::map<int, long> counts;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(tasks, ec)) {
        std::ifstream status(entry.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (!line.starts_with("voluntary_ctxt_switches:")) continue;
            counts[std::atoi(entry.path().filename().c_str())] =
                std::atol(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
        }
    }
    return counts;
}

// Reads and drops what the program writes, so it never blocks on a full terminal.
void drainFor(int master, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    char buffer[4096];
    while (Clock::now() < until) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0 && read(master, buffer, sizeof buffer) <= 0) usleep(10000);
    }
}

pid_t startProgram(const fs::path& program, const fs::path& directory, const fs::path& fifo,
                   int& master) {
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
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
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
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[i + 1]));
        fifoInput = fifoInput || std::strcmp(argv[i], "--fifo-input") == 0;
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
    int master = -1;
    const pid_t child = startProgram(program, directory, fifo, master);
    if (child < 0) return 1;
    drainFor(master, kSettleSeconds);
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
    const std::map<int, long> before = wakeUpsByThread(child);
    const auto start = Clock::now();
    drainFor(master, seconds);
    const std::map<int, long> after = wakeUpsByThread(child);
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    stopProgram(child, master);
    close(master);
    std::error_code ec;
    fs::remove_all(directory, ec);

    std::printf("idle Track view, MIDI to none, MIDI In %s, %.1f s after %d s to settle\n",
                fifoInput ? "a pipe without writer" : "none", elapsed.count(), kSettleSeconds);
    long total = 0;
    for (const auto& [thread, count] : after) {
        const auto was = before.find(thread);
        const long woke = count - (was == before.end() ? 0 : was->second);
        std::printf("thread %d: %ld wake-ups\n", thread, woke);
        total += woke;
    }
    std::printf("idle_wakeups_per_s: %.2f\n", static_cast<double>(total) / elapsed.count());
    return 0;
}
