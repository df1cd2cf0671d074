#include "platform/term_session.h"
#include "platform/terminal_checks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <linux/kd.h>

#include <poll.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/exit_handlers.h"
#include "platform/input_wait.h"
#include "platform/state_reset.h"

namespace tram::platform {

namespace {

// Everything the signal handlers read is here and is complete before any handler
// is installed; the handlers only call write, tcsetattr, sigaction and raise.
struct TermSessionState {
    int fd = -1;
    bool isOpen = false;
    bool isSuspended = false;
    SessionOptions options{};
    termios saved{};  // what the user had
    termios raw{};    // what the program runs with
    TerminalSize size{};
    bool isTooSmall = false;
    std::array<int, 2> signalPipe{-1, -1};
    void (*repaint)() = nullptr;
    int bells = 0;
    KeyDialect dialect = KeyDialect::Xterm;
    bool isConsole = false;
    bool hasMouse = false;
    bool isKitty = false;                // kitty keyboard flags pushed
    bool isModifyOtherKeys = false;      // xterm modifyOtherKeys on
    std::array<char, 256> leaveBytes{};  // built at entry, for the crash handler
    std::size_t leaveLength = 0;
};

TermSessionState session;

volatile sig_atomic_t quitFlag = 0;
volatile sig_atomic_t resizeFlag = 0;
volatile sig_atomic_t continueFlag = 0;

// Dispositions in force before the session took each signal.
constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kOtherSignals[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGTTOU};
struct SavedAction {
    int signal;
    struct sigaction action;
};
std::array<SavedAction, 16> savedActions{};
std::size_t savedCount = 0;

constexpr std::string_view kMouseOn = "\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l";
constexpr std::string_view kKeyProbe = "\x1b[?u\x1b[c";
// Kitty flags 1 (disambiguate), 4 (alternate keys: the shifted character) and 8
// (every key as an escape): without 8, Shift-Space and Ctrl-Return stay plain.
constexpr std::string_view kKittyOn = "\x1b[>13u";
constexpr std::string_view kModifyOtherKeysOn = "\x1b[>4;2m\x1b[?1036h";

void writeAllTo(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        return;  // the terminal is gone
    }
}

void writeBytes(std::string_view bytes) {
    writeAllTo(session.fd, bytes.data(), bytes.size());
}

void pokeSignalPipe() {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(session.signalPipe[1], &byte, 1);
}

void restoreFromHandler() {
    writeAllTo(session.fd, session.leaveBytes.data(), session.leaveLength);
    tcsetattr(session.fd, TCSADRAIN, &session.saved);
}

void onQuitSignal(int) {
    const int savedErrno = errno;
    quitFlag = 1;
    pokeSignalPipe();
    errno = savedErrno;
}

void onResize(int) {
    const int savedErrno = errno;
    resizeFlag = 1;
    pokeSignalPipe();
    errno = savedErrno;
}

void onContinue(int) {
    const int savedErrno = errno;
    continueFlag = 1;
    pokeSignalPipe();
    errno = savedErrno;
}

void onStop(int);

void installHandler(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

// Ctrl-Z from outside: give the terminal back, stop with the default action, and
// once continued let the foreground take it again.
void onStop(int) {
    const int savedErrno = errno;
    restoreFromHandler();
    installHandler(SIGTSTP, SIG_DFL, 0);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    installHandler(SIGTSTP, onStop, SA_RESTART);
    continueFlag = 1;
    pokeSignalPipe();
    errno = savedErrno;
}

// A crash: the terminal comes back from the string built at entry, then the
// signal goes to whatever handled it before (a sanitizer's report, or the
// default action that SA_RESETHAND has put back).
void onCrash(int signal) {
    restoreFromHandler();
    for (std::size_t i = 0; i < savedCount; ++i) {
        const struct sigaction& before = savedActions[i].action;
        if (savedActions[i].signal == signal && before.sa_handler != SIG_IGN)
            sigaction(signal, &before, nullptr);
    }
    raise(signal);
}

void takeSignals() {
    savedCount = 0;
    auto save = [](int signal) {
        SavedAction& s = savedActions[savedCount++];
        s.signal = signal;
        sigaction(signal, nullptr, &s.action);
    };
    for (int s : kQuitSignals) save(s);
    for (int s : kCrashSignals) save(s);
    for (int s : kOtherSignals) save(s);

    for (int s : kQuitSignals) installHandler(s, onQuitSignal, SA_RESTART);
    // Without option C, Ctrl-C neither stops the program nor reaches it.
    if (!session.options.keepCtrlCSignal) installHandler(SIGINT, SIG_IGN, 0);
    for (int s : kCrashSignals) installHandler(s, onCrash, SA_RESETHAND | SA_NODEFER);
    installHandler(SIGWINCH, onResize, SA_RESTART);
    installHandler(SIGTSTP, onStop, SA_RESTART);
    installHandler(SIGCONT, onContinue, SA_RESTART);
    // Writing the restore bytes while in the background must not stop us.
    installHandler(SIGTTOU, SIG_IGN, 0);
}

void giveSignalsBack() {
    for (std::size_t i = 0; i < savedCount; ++i)
        sigaction(savedActions[i].signal, &savedActions[i].action, nullptr);
    savedCount = 0;
}

termios rawModeFrom(const termios& saved, bool keepCtrlCSignal) {
    termios raw = saved;
    cfmakeraw(&raw);
    raw.c_iflag |= IGNBRK;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (keepCtrlCSignal) {
        // Ctrl-C interrupts; Ctrl-\ and Ctrl-Z stay keys.
        raw.c_lflag |= ISIG;
        raw.c_cc[VQUIT] = _POSIX_VDISABLE;
        raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    }
    return raw;
}

std::optional<TerminalSize> readSize(int fd) {
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
    return TerminalSize{ws.ws_row, ws.ws_col};
}

bool isTooSmallSize(TerminalSize s) {
    return s.rows < kMinimumRows || s.columns < kMinimumColumns;
}

void enterModes() {
    tcsetattr(session.fd, TCSADRAIN, &session.raw);
    writeBytes(sessionEntryBytes(session.hasMouse));
    if (session.isKitty) writeBytes(kKittyOn);
    if (session.isModifyOtherKeys) writeBytes(kModifyOtherKeysOn);
}

void leaveModes() {
    writeBytes(sessionLeaveBytes(session.hasMouse));
    tcsetattr(session.fd, TCSADRAIN, &session.saved);
}

// The picture is gone or the size changed: notice while too small, else repaint.
void checkSizeAndRepaint() {
    if (auto s = readSize(session.fd)) session.size = *s;
    session.isTooSmall = isTooSmallSize(session.size);
    if (session.isTooSmall) {
        writeBytes(tooSmallNotice(session.size));
        return;
    }
    writeBytes("\x1b[0m\x1b[2J");
    if (session.repaint != nullptr) session.repaint();
}

void onSignalPipe(int fd) {
    char scratch[64];
    while (read(fd, scratch, sizeof scratch) > 0) {
    }
    serviceSessionSignals();
}

void openFailed(int fd) {
    if (fd >= 0) close(fd);
}

}  // namespace

std::string sessionEntryBytes(bool wantMouse) {
    // Bracketed paste on: a paste arrives marked, so its bytes never act as keys.
    std::string out = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[?2004h\x1b[0m\x1b[2J";
    if (wantMouse) out += kMouseOn;
    return out;
}

std::string sessionLeaveBytes(bool wantMouse) {
    // The frame bracket first, in case a crash came in the middle of one.
    std::string out = "\x1b[?2026l";
    if (wantMouse) out += kMouseOff;
    out += "\x1b[<u\x1b[>4m\x1b[?1036l";  // extended keys off (ignored where unknown)
    out += "\x1b[?2004l\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";
    return out;
}

std::string tooSmallNotice(TerminalSize size) {
    char line[64];
    std::snprintf(line, sizeof line, "now %d x %d.", size.columns, size.rows);
    std::string out = "\x1b[0m\x1b[2J\x1b[H";
    out += "Terminal too small:\r\n80 x 25 needed,\r\n";
    out += line;
    return out;
}

Result<Done> openTerminalSession(const SessionOptions& options) {
    if (session.isOpen) return Done{};
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    termios saved{};
    if (fd < 0 || tcgetattr(fd, &saved) != 0) {
        openFailed(fd);
        return Error{kNoTerminal, "Trambelo needs a terminal, and it has none (no /dev/tty)."};
    }
    if (auto refused = unusableTerminalType(std::getenv("TERM"), std::getenv("TRAM_TERM"))) {
        openFailed(fd);
        return Error{kTerminalUnusable, *refused};
    }
    TerminalSize size = readSize(fd).value_or(TerminalSize{kMinimumRows, kMinimumColumns});
    if (isTooSmallSize(size)) size = askToGrow(fd, size);
    if (isTooSmallSize(size)) {
        openFailed(fd);
        return Error{kTerminalTooSmall, tooSmallMessage(size)};
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        openFailed(fd);
        return Error{kTerminalModesFailed, "The terminal could not be set up."};
    }
    const char* term = std::getenv("TERM");
    const std::string_view termName = term != nullptr ? term : "";

    session = {};
    session.fd = fd;
    session.options = options;
    session.saved = saved;
    session.raw = rawModeFrom(saved, options.keepCtrlCSignal);
    session.size = size;
    session.signalPipe = {pipeFds[0], pipeFds[1]};
    session.dialect = keyDialectForTerm(termName);
    session.isConsole = termName == "linux";
    session.hasMouse = options.wantMouse && !session.isConsole;
    const std::string leave = sessionLeaveBytes(session.hasMouse);
    session.leaveLength = std::min(leave.size(), session.leaveBytes.size());
    std::memcpy(session.leaveBytes.data(), leave.data(), session.leaveLength);
    quitFlag = 0;
    resizeFlag = 0;
    continueFlag = 0;

    takeSignals();
    enterModes();
    writeBytes(kKeyProbe);
    addWakeDescriptor(session.signalPipe[0], onSignalPipe);
    session.isOpen = true;
    // Every open registers: closing is a no-op once closed, and a reset of the
    // handler list (tests) must not leave a later session without one.
    registerExitHandler(closeTerminalSession);
    return Done{};
}

void closeTerminalSession() {
    if (!session.isOpen) return;
    removeWakeDescriptor(session.signalPipe[0]);
    if (!session.isSuspended) leaveModes();
    giveSignalsBack();
    close(session.signalPipe[0]);
    close(session.signalPipe[1]);
    close(session.fd);
    const int bells = session.bells;
    session = {};
    session.bells = bells;
}

bool isTerminalSessionOpen() {
    return session.isOpen;
}
int terminalFd() {
    return session.isOpen ? session.fd : -1;
}

void suspendTerminalSession() {
    if (!session.isOpen || session.isSuspended) return;
    leaveModes();
    session.isSuspended = true;
}

void resumeTerminalSession() {
    if (!session.isOpen || !session.isSuspended) return;
    session.isSuspended = false;
    enterModes();
    checkSizeAndRepaint();
}

void writeFrame(std::string_view bytes) {
    if (!session.isOpen || session.isSuspended || session.isTooSmall) return;
    writeBytes(bytes);
}

void setRepaintHandler(void (*handler)()) {
    session.repaint = handler;
}

void ringBell() {
    ++session.bells;
    if (session.isOpen && !session.isSuspended) writeBytes("\a");
}
int bellCount() {
    return session.bells;
}

TerminalSize terminalSize() {
    return session.isOpen ? session.size : TerminalSize{};
}
bool isTerminalTooSmall() {
    return session.isOpen && session.isTooSmall;
}
bool isQuitRequested() {
    return quitFlag != 0;
}
KeyDialect sessionKeyDialect() {
    return session.dialect;
}
bool sessionHasMouse() {
    return session.isOpen && session.hasMouse;
}

void serviceSessionSignals() {
    if (!session.isOpen || session.isSuspended) return;
    const bool continued = continueFlag != 0;
    const bool resized = resizeFlag != 0;
    continueFlag = 0;
    resizeFlag = 0;
    if (continued) enterModes();
    if (continued || resized) checkSizeAndRepaint();
}

void enableExtendedKeys(bool isKitty) {
    if (!session.isOpen) return;
    session.isKitty = isKitty;
    session.isModifyOtherKeys = !isKitty;
    if (!session.isSuspended) writeBytes(isKitty ? kKittyOn : kModifyOtherKeysOn);
}

std::optional<ConsoleKeyboard> consoleKeyboard() {
    if (!session.isOpen || !session.isConsole) return std::nullopt;
    // TIOCLINUX subcode 6: the shift state (bit 0 Shift, 2 Ctrl, 3 Alt, as keymaps number them).
    char request[1] = {6};
    if (ioctl(session.fd, TIOCLINUX, request) != 0) return std::nullopt;
    const auto held = static_cast<unsigned char>(request[0]);
    ConsoleKeyboard k;
    if ((held & 0x01) != 0) k.modifiers |= kModShift;
    if ((held & 0x04) != 0) k.modifiers |= kModCtrl;
    if ((held & 0x0A) != 0) k.modifiers |= kModAlt;  // Alt and AltGr
    unsigned char leds = 0;
    if (ioctl(session.fd, KDGKBLED, &leds) == 0) k.isScrollLock = (leds & LED_SCR) != 0;
    return k;
}

namespace {
void resetTermSession() {
    // Tests never open the terminal; if one did, give it back before forgetting it.
    closeTerminalSession();
    session.bells = 0;
}
}  // namespace
TRAM_REGISTER_RESET(1000, resetTermSession);

}  // namespace tram::platform
