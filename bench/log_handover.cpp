// The log backend's two promises, measured: a message handed over is in the file soon (what
// `tail -f` shows during playback), and handing it over costs the timing thread little. Each
// round sends one note-on and polls the file's size until the line is there.
// Options: --rounds N (default 2000).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/midi_backend.h"

namespace {
using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

void report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[static_cast<std::size_t>(q * (values.size() - 1))]; };
    std::printf("%-30s median %8.1f us   p99 %8.1f us   max %8.1f us\n", what, at(0.5), at(0.99),
                values.back());
}
}  // namespace

int main(int argc, char** argv) {
    int rounds = 2000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    char dir[] = "/tmp/tram-log-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    const std::string path = std::string(dir) + "/midi.log";
    auto log =
        tram::platform::openMidiBackend({tram::platform::BackendKind::Log, path}, nullptr, true);
    if (!log) return 1;
    const std::vector<std::uint8_t> noteOn{0x90, 0x3C, 0x64};
    std::vector<double> handOver, visible;
    off_t size = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        (*log)->send(noteOn, 0, static_cast<std::uint32_t>(r));
        handOver.push_back(micros(Clock::now() - start));
        struct stat st {};
        while (stat(path.c_str(), &st) == 0 && st.st_size <= size) {
            if (Clock::now() - start > std::chrono::seconds(1)) break;
            std::this_thread::yield();
        }
        visible.push_back(micros(Clock::now() - start));
        size = st.st_size;
    }
    log->reset();
    std::remove(path.c_str());
    rmdir(dir);
    std::printf("log backend, %d rounds of one note-on\n", rounds);
    report("send() on the caller's thread", handOver);
    report("hand-over to line in the file", visible);
    return 0;
}
