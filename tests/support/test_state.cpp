/*
 * Collects reported errors in one shared list that tests read back. SetUp resets the modules,
 * empties the list and then installs three capture functions as the error sink; from then on each
 * report appends an entry. A fatal report is recorded and then thrown, so control leaves the code
 * that raised it.
 */
#include "support/test_state.h"

#include <cstdio>

#include "platform/error_report.h"
#include "platform/exit_handlers.h"
#include "platform/state_reset.h"

namespace tram::test {

namespace {
std::vector<ReportedMessage> messages;

void captureReport(std::string_view main, std::string_view detail) {
    messages.push_back({"error", std::string(main), std::string(detail)});
}
void captureInternal(std::string_view text, std::string_view module, int line) {
    messages.push_back(
        {"internal", std::string(text), std::string(module) + ":" + std::to_string(line)});
}
void captureFatal(std::string_view main, std::string_view detail) {
    messages.push_back({"fatal", std::string(main), std::string(detail)});
    throw FatalErrorRaised{std::string(main)};
}
}  // namespace

const std::vector<ReportedMessage>& capturedMessages() {
    return messages;
}
void resetCapturedMessages() {
    messages.clear();
}
bool wasReported(const std::string& mainText) {
    for (const auto& m : messages)
        if (m.main == mainText) return true;
    return false;
}

void StateTest::SetUp() {
    resetExitHandlers();
    resetAllState();
    resetCapturedMessages();
    setErrorSink({captureReport, captureInternal, captureFatal});
}

void StateTest::TearDown() {
    // The capturing sink goes first, so reports made during the reset below do not reach the list.
    setErrorSink({});
    resetAllState();
}

}  // namespace tram::test
