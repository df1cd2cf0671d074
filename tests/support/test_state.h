// Test support: every test starts from the start-up values of every module it
// links, and sees what was reported instead of printing it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tram::test {

struct ReportedMessage {
    std::string kind;  // "error", "internal" or "fatal"
    std::string main;
    std::string detail;  // for internal errors "module:line"
};

// Messages reported since the last resetCapturedMessages().
const std::vector<ReportedMessage>& capturedMessages();
void resetCapturedMessages();
bool wasReported(const std::string& mainText);

// Thrown by the capturing sink's fatal error, so a test can see it and go on.
struct FatalErrorRaised {
    std::string main;
};

// Resets every module's state and installs the capturing sink.
class StateTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace tram::test
