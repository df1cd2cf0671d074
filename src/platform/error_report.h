// The three ways any module tells the user something went wrong. The
// application installs the error window as the sink at start-up; until then
// (and in tools and tests) messages go to standard output as plain lines.
#pragma once
#include <string>
#include <string_view>

namespace tram {

// Where messages go. Each function may be empty; the plain-line form is used then.
struct ErrorSink {
    void (*report)(std::string_view main, std::string_view detail) = nullptr;
    void (*internal)(std::string_view text, std::string_view module, int line) = nullptr;
    // Shows the message; when it returns, the plain-line form and the exit follow.
    void (*fatal)(std::string_view main, std::string_view detail) = nullptr;
};

void setErrorSink(const ErrorSink& sink);  // {} puts the plain-line form back
const ErrorSink& errorSink();

// The user can act on it; returns once the user has acknowledged.
void reportError(std::string_view main, std::string_view detail = {});
// An invariant broke; the program goes on. The text reads "%s:%d" with module and line.
void internalError(std::string_view text, std::string_view module, int line);
// The program cannot go on: the exit handlers run and the program ends with code 1.
[[noreturn]] void fatalError(std::string_view main, std::string_view detail = {});

// Reports an internal error when ok is false, and passes ok on. The line comes
// from __builtin_LINE, not std::source_location: the clang that builds the fuzz
// targets lacks the latter with this standard library.
inline bool checkInvariant(bool ok, std::string_view text, std::string_view module,
                           int line = __builtin_LINE()) {
    if (!ok) internalError(text, module, line);
    return ok;
}

}  // namespace tram
