// Entry point: start-up, the command loop, and the exit handlers on the way out.
#include <csignal>
#include <exception>

#include "app/startup.h"
#include "platform/error_report.h"
#include "platform/exit_handlers.h"

int main(int argc, char** argv) {
    // A pipe whose reader left (a MIDI FIFO) must not end the program with the terminal
    // raw and the song unsaved: the write fails with EPIPE instead, and the backend says so.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        int exitCode = tram::app::runProgram(argc, argv);
        tram::runExitHandlers();
        return exitCode;
    } catch (const std::exception& e) {
        // Nothing may leave main without the terminal and directory put back.
        tram::fatalError("Unexpected failure", e.what());
    } catch (...) {
        tram::fatalError("Unexpected failure");
    }
}
