/*
 * Passes each message to the matching function of the installed sink, or prints it as plain lines
 * where that function is empty. Ordinary and internal errors return to the caller, while a fatal
 * one always ends the process.
 */
#include "platform/error_report.h"

#include <cstdio>
#include <cstdlib>

#include "platform/exit_handlers.h"

namespace tram {

namespace {
ErrorSink currentSink{};

void printLines(std::string_view title, std::string_view main, std::string_view detail) {
    std::printf("%.*s\n%.*s\n", static_cast<int>(title.size()), title.data(),
                static_cast<int>(main.size()), main.data());
    if (!detail.empty()) std::printf("%.*s\n", static_cast<int>(detail.size()), detail.data());
    std::fflush(stdout);
}
}  // namespace

void setErrorSink(const ErrorSink& sink) {
    currentSink = sink;
}
const ErrorSink& errorSink() {
    return currentSink;
}

void reportError(std::string_view main, std::string_view detail) {
    if (currentSink.report) return currentSink.report(main, detail);
    printLines("ERROR", main, detail);
}

void internalError(std::string_view text, std::string_view module, int line) {
    if (currentSink.internal) return currentSink.internal(text, module, line);
    // A long module name is cut to fit, since snprintf never writes past the buffer.
    char where[96];
    std::snprintf(where, sizeof where, "%.*s:%d", static_cast<int>(module.size()), module.data(),
                  line);
    printLines("INTERNAL ERROR", text, where);
}

void fatalError(std::string_view main, std::string_view detail) {
    if (currentSink.fatal) currentSink.fatal(main, detail);
    printLines("FATAL ERROR", main, detail);
    // Runs after the message is out. Handlers are removed as they run, so the exit below does not
    // repeat them.
    runExitHandlers();
    std::exit(1);
}

}  // namespace tram
