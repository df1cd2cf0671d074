#include "app/error_window.h"

#include <gtest/gtest.h>

#include "platform/error_report.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "screen/events.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "support/headless_screen.h"

namespace tram::app {
namespace {

namespace keys = platform::key_codes;

// The error window as the program uses it: its own sink on the headless screen.
class ErrorWindow : public test::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen::initMouse();
        startErrorReporting();
    }
    void TearDown() override {
        setErrorSink({});
        ScreenTest::TearDown();
    }
    static std::string shown;
    static void look() {
        if (shown.empty())
            for (int r = 10; r < 17; ++r) shown += test::screenRowText(r) + "\n";
    }
};
std::string ErrorWindow::shown;

TEST_F(ErrorWindow, ShowsTitleTextsAndWaitsForAKey) {
    createErrorWindow();
    shown.clear();
    errorWindow.onShown = look;
    platform::scriptKeys("x");
    platform::scriptKeys("y");
    internalError("Bad block chain", "heapmem", 321);
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.find("INTERNAL ERROR"), std::string::npos);
    EXPECT_NE(shown.find("Bad block chain"), std::string::npos);
    EXPECT_NE(shown.find("heapmem:321"), std::string::npos);
    EXPECT_NE(shown.find("< Press a key or mouse button to continue >"), std::string::npos);
    // The key that dismissed it is used up; the next one is still there.
    EXPECT_EQ(screen::readKey(), 'y');
    // Hidden again after the wait.
    EXPECT_EQ(test::screenRowText(12).find("heapmem"), std::string::npos);
}

TEST_F(ErrorWindow, LongTextsAreCutToTheInnerWidth) {
    createErrorWindow();
    shown.clear();
    errorWindow.onShown = look;
    platform::scriptKeys("x");
    reportError("Cannot open", "/" + std::string(80, 'p') + "/song.wrk");
    // Inner width 58 from window column 1 (screen column 11).
    const std::string detailRow = shown.substr(81 * 3, 80);
    EXPECT_EQ(detailRow.substr(11, 58), "/" + std::string(57, 'p'));
    EXPECT_EQ(detailRow[69], '\xba');  // the frame is intact
}

TEST_F(ErrorWindow, ClickThatCausedItDoesNotDismissIt) {
    createErrorWindow();
    // The button is still down from the click that led to the error: it must be
    // released and pressed again; the key after that is not consumed.
    platform::scriptMousePress(3, 3);
    ASSERT_EQ(screen::mouseButtonDown(0), 1);
    platform::scriptIdle(2);
    platform::scriptMouseRelease(3, 3);
    platform::scriptIdle(2);
    platform::scriptClick(4, 4);
    platform::scriptKeys("k");
    reportError("Not enough memory");
    EXPECT_EQ(screen::readKey(), 'k');
}

// The application's key hooks (help on F1, the screen dump) could open a
// second message inside this one: the box reads the keyboard itself.
int hookReads = 0;
int countingReader() {
    ++hookReads;
    return screen::biosReadKey();
}
int countingPeek() {
    ++hookReads;
    return screen::biosKeyWaiting();
}

TEST_F(ErrorWindow, ItsWaitReadsKeysPastTheApplicationsHooks) {
    createErrorWindow();
    hookReads = 0;
    screen::setKeyReader(countingReader);
    screen::setKeyPeek(countingPeek);
    platform::scriptKey(keys::F1);
    platform::scriptKeys("k");
    reportError("Not enough memory");
    screen::setKeyReader(nullptr);
    screen::setKeyPeek(nullptr);
    EXPECT_EQ(hookReads, 0);
    EXPECT_EQ(screen::readKey(), 'k') << "F1 dismissed the box and was used up";
}

TEST_F(ErrorWindow, MessagesBeforeTheWindowAreKeptWhileTheTerminalIsUp) {
    errorWindow.isTerminalUp = [] { return true; };
    reportError("Start-up failed", "detail");
    EXPECT_EQ(errorWindow.kept.size(), 1u);
    testing::internal::CaptureStdout();
    printKeptMessages();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR\nStart-up failed\ndetail\n");
    EXPECT_TRUE(errorWindow.kept.empty());
}

TEST_F(ErrorWindow, WithoutTerminalOrWindowMessagesArePlainLines) {
    errorWindow.isTerminalUp = [] { return false; };
    testing::internal::CaptureStdout();
    internalError("Unknown window", "cmd_loop", 12);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "INTERNAL ERROR\nUnknown window\ncmd_loop:12\n");
}

TEST_F(ErrorWindow, FatalErrorEndsWithCodeOneAfterTheTerminalIsBack) {
    errorWindow.isTerminalUp = [] { return true; };
    EXPECT_EXIT(
        {
            reportError("kept first");
            fatalError("Not enough memory");
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace tram::app
