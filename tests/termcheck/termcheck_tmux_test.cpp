// The real terminal end to end: termcheck runs in a tmux pane of 80 x 25, keys and
// raw mouse reports go in through tmux, and what the pane shows comes back
// through capture-pane. Each test has its own tmux server (socket name), so tests
// may run in parallel; each waits for what it expects with a deadline.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using tram::test::commandOutput;
using tram::test::readFileText;
using tram::test::TempDir;

class Pane {
  public:
    explicit Pane(const std::string& program, int columns = 80, int rows = 25,
                  const std::string& redirections = "", const std::string& config = "") {
        static int serial = 0;
        tram::test::writeFileText(dir_ / "tmux.conf", config);
        socket_ = "tram-termcheck-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        // The shell records the terminal's settings before and after, and the exit code.
        const std::string script = "stty -a > '" + (dir_ / "before").string() + "'; '" + program +
                                   "' " + redirections + "; echo \\$? > '" +
                                   (dir_ / "rc").string() + "'; stty -a > '" +
                                   (dir_ / "after").string() + "'; sleep 600";
        commandOutput(tmux() + "new-session -d -x " + std::to_string(columns) + " -y " +
                      std::to_string(rows) + " \"" + script + "\"");
    }
    ~Pane() { commandOutput(tmux() + "kill-server 2>/dev/null"); }

    std::string tmux() const {
        return "tmux -L " + socket_ + " -f '" + (dir_ / "tmux.conf").string() + "' ";
    }
    std::string capture() const { return commandOutput(tmux() + "capture-pane -p"); }
    void send(const std::string& keys) const { commandOutput(tmux() + "send-keys " + keys); }
    std::string file(const char* name) const { return readFileText(dir_ / name); }
    bool isAlternateScreenOn() const {
        return commandOutput(tmux() + "display-message -p '#{alternate_on}'").starts_with("1");
    }
    // The program under the pane's shell.
    pid_t programPid() const {
        const std::string shell = commandOutput(tmux() + "display-message -p '#{pane_pid}'");
        const int pid = std::stoi(shell);
        const std::string children = readFileText("/proc/" + std::to_string(pid) + "/task/" +
                                                  std::to_string(pid) + "/children");
        return children.empty() ? -1 : std::stoi(children);
    }

    // Waits up to 10 s until the pane shows `text`.
    bool waitFor(const std::string& text) const {
        return waitUntil([&] { return capture().find(text) != std::string::npos; });
    }
    bool waitForExit() const {
        return waitUntil([&] { return fs::exists(dir_ / "after") && !file("after").empty(); });
    }

  private:
    template <typename F>
    static bool waitUntil(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    std::string socket_;
    TempDir dir_;
};

const std::string kProgram = std::string(TRAM_BINARY_DIR) + "/termcheck";
constexpr const char* kTitle = "termcheck: what this terminal shows and sends";

class TermcheckInTmux : public tram::test::TmuxTest<> {
  protected:
    TermcheckInTmux() : TmuxTest({"termcheck"}) {}
};

// Leaving (either way) gives the user's terminal back as it was.
void expectTerminalGivenBack(const Pane& pane) {
    ASSERT_TRUE(pane.waitForExit());
    EXPECT_EQ(pane.file("rc"), "0\n");
    EXPECT_EQ(pane.file("before"), pane.file("after")) << "stty -a differs after the exit";
    EXPECT_FALSE(pane.isAlternateScreenOn());
    EXPECT_EQ(pane.capture().find(kTitle), std::string::npos) << "the program's screen is gone";
}

TEST_F(TermcheckInTmux, ShowsFramesAndTheCodePage) {
    Pane pane(kProgram);
    ASSERT_TRUE(pane.waitFor(kTitle));
    const std::string screen = pane.capture();
    // Rows of the 16 x 16 grid, as code page 437 shows them.
    for (const char* row : {
             "0_   \u263a \u263b \u2665 \u2666 \u2663 \u2660 \u2022 \u25d8 \u25cb \u25d9 \u2642 "
             "\u2640 \u266a \u266b \u263c",
             "B_ \u2591 \u2592 \u2593 \u2502 \u2524 \u2561 \u2562 \u2556 \u2555 \u2563 \u2551 "
             "\u2557 \u255d \u255c \u255b \u2510",
             "D_ \u2568 \u2564 \u2565 \u2559 \u2558 \u2552 \u2553 \u256b \u256a \u2518 \u250c "
             "\u2588 \u2584 \u258c \u2590 \u2580",
             "7_ p q r s t u v w x y z { | } ~ \u2302",
         })
        EXPECT_NE(screen.find(row), std::string::npos) << row;
    // The double frame around the screen and the single and double boxes.
    EXPECT_TRUE(screen.starts_with("\u2554\u2550\u2550"));
    EXPECT_NE(screen.find("\u255a\u2550\u2550"), std::string::npos);
    EXPECT_NE(screen.find("\u250c\u2500\u2500"), std::string::npos);
    EXPECT_NE(screen.find("\u2502 single"), std::string::npos);
    pane.send("Escape");
    pane.send("Escape");
    expectTerminalGivenBack(pane);
}

TEST_F(TermcheckInTmux, EchoesDecodedKeysAndAClick) {
    Pane pane(kProgram);
    ASSERT_TRUE(pane.waitFor(kTitle));
    const std::pair<const char*, const char*> keys[] = {
        {"F5", "key 319 F5"},
        {"BTab", "key 271 Shift-Tab"},
        {"M-f", "key 289 Alt-F"},
        {"C-z", "key 26 Ctrl-Z"},
    };
    for (const auto& [key, echo] : keys) {
        pane.send(key);
        EXPECT_TRUE(pane.waitFor(echo)) << key;
    }
    // An SGR press and release at column 11, row 6 (1-based) in one write.
    pane.send("-H 1b 5b 3c 30 3b 31 31 3b 36 4d 1b 5b 3c 30 3b 31 31 3b 36 6d");
    EXPECT_TRUE(pane.waitFor("left click at row 5, column 10"));
    pane.send("Escape");
    pane.send("Escape");
    expectTerminalGivenBack(pane);
}

TEST_F(TermcheckInTmux, TerminateSignalLeavesThroughTheNormalExit) {
    Pane pane(kProgram);
    ASSERT_TRUE(pane.waitFor(kTitle));
    const pid_t pid = pane.programPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    expectTerminalGivenBack(pane);
}

// With tmux's extended keys the modified Space and Return keys come through.
TEST_F(TermcheckInTmux, ExtendedKeysGiveShiftSpaceAndCtrlReturn) {
    Pane pane(kProgram, 80, 25, "", "set -s extended-keys on\n");
    ASSERT_TRUE(pane.waitFor(kTitle));
    // Once a key is echoed, the answer to the probe (sent before it) has been
    // read and the extended keys asked for.
    pane.send("F1");
    ASSERT_TRUE(pane.waitFor("key 315 F1"));
    const std::pair<const char*, const char*> keys[] = {
        {"S-Space", "key 32 Space (shift 02)"},
        {"C-Enter", "key 10 Ctrl-Return (shift 04)"},
        {"C-Space", "key 32 Space (shift 06)"},  // stands for Shift-Space
    };
    for (const auto& [key, echo] : keys) {
        pane.send(key);
        EXPECT_TRUE(pane.waitFor(echo)) << key;
    }
    pane.send("Escape");
    pane.send("Escape");
    expectTerminalGivenBack(pane);
}

// The terminal is /dev/tty: standard streams elsewhere change nothing.
TEST_F(TermcheckInTmux, WorksWithRedirectedStandardStreams) {
    Pane pane(kProgram, 80, 25, "</dev/null >/dev/null 2>&1");
    ASSERT_TRUE(pane.waitFor(kTitle));
    pane.send("F1");
    EXPECT_TRUE(pane.waitFor("key 315 F1"));
    pane.send("Escape");
    pane.send("Escape");
    expectTerminalGivenBack(pane);
}

TEST_F(TermcheckInTmux, RefusesATerminalThatIsTooSmall) {
    Pane pane(kProgram, 70, 20);
    ASSERT_TRUE(pane.waitForExit());
    EXPECT_EQ(pane.file("rc"), "1\n");
    EXPECT_TRUE(pane.waitFor("The terminal has 70 columns and 20 rows"));
    EXPECT_EQ(pane.file("before"), pane.file("after"));
}

// A stop from outside gives the terminal back; on continuing the picture is
// painted again, echo lines included. (Under tmux the program's process group
// has no parent in the session, so the kernel lets it run on at once.)
TEST_F(TermcheckInTmux, OutsideStopRepaintsOnContinue) {
    Pane pane(kProgram);
    ASSERT_TRUE(pane.waitFor(kTitle));
    pane.send("F5");
    ASSERT_TRUE(pane.waitFor("key 319 F5"));
    const pid_t pid = pane.programPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(pane.waitFor("repaints: 1"));
    const std::string screen = pane.capture();
    EXPECT_NE(screen.find(kTitle), std::string::npos);
    EXPECT_NE(screen.find("key 319 F5"), std::string::npos);
    EXPECT_NE(screen.find("B_ \u2591 \u2592 \u2593"), std::string::npos);
    EXPECT_TRUE(pane.isAlternateScreenOn());
    pane.send("F6");
    EXPECT_TRUE(pane.waitFor("key 320 F6")) << "keys still come in raw";
    pane.send("Escape");
    pane.send("Escape");
    expectTerminalGivenBack(pane);
}

TEST_F(TermcheckInTmux, ShowsANoticeWhileTooSmall) {
    Pane pane(kProgram);
    ASSERT_TRUE(pane.waitFor(kTitle));
    commandOutput(pane.tmux() + "resize-window -x 70 -y 20");
    EXPECT_TRUE(pane.waitFor("Terminal too small"));
    EXPECT_TRUE(pane.waitFor("now 70 x 20."));
    commandOutput(pane.tmux() + "resize-window -x 80 -y 25");
    EXPECT_TRUE(pane.waitFor(kTitle)) << "the picture comes back";
    EXPECT_TRUE(pane.waitFor("B_ \u2591 \u2592 \u2593"));
    pane.send("Escape");
    pane.send("Escape");
    expectTerminalGivenBack(pane);
}

}  // namespace
