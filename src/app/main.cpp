// Entry point: start-up, the command loop, and the exit handlers on the way out.
#include <exception>

#include "app/startup.h"
#include "platform/error_report.h"
#include "platform/exit_handlers.h"

int main(int argc, char** argv) {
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
