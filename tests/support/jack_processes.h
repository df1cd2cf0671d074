// The JACK tests' helper programs: jackd and its clients started with their
// output in a log file, stopped politely then firmly, and a wait until a
// server (or one of its ports) answers.
#pragma once
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/midi_backend.h"

extern char** environ;

namespace tram::test {

// Starts a program found on PATH with stdout and stderr into `output`; -1 when
// it cannot be started. With `quietInput` it reads /dev/null, so one that
// reads its terminal (fluidsynth's shell) never stops the run.
inline pid_t spawnLogged(const std::vector<std::string>& args, const std::string& output,
                         bool quietInput = false) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (quietInput) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// SIGTERM, two seconds to go, then SIGKILL; always reaped.
inline void stopProcess(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Polls every 50 ms, `attempts` times, until a JACK client can be made and,
// with a port named, connect to it.
inline bool waitForJackPort(const std::string& port, int attempts) {
    for (int i = 0; i < attempts; ++i) {
        if (platform::openMidiBackend({platform::BackendKind::Jack, port}, nullptr, true))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

inline std::string readLog(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tram::test
