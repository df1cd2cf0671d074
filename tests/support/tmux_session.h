// The real program in a real terminal: a private tmux server (its own socket,
// no user configuration) with one 80x25 window that runs trambelo through a
// small shell, which afterwards prints the exit code and the terminal modes, so
// a test can see that the terminal was given back. TmuxTest is the fixture base of every
// test that runs a built program in tmux.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace tram::test {

// Single quotes for sh: every ' becomes '\''.
inline std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

inline std::string commandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            out.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return out;
}

inline bool isTmuxInstalled() {
    return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// A program the build put next to the test programs.
inline std::filesystem::path builtProgram(const std::string& name) {
    return std::filesystem::path(TRAM_BINARY_DIR) / name;
}

// Fixture base of the tmux tests: tmux and the built programs the test runs must be there,
// else the test fails (it never passes by skipping what it did not run).
template <typename Base = ::testing::Test>
class TmuxTest : public Base {
  protected:
    explicit TmuxTest(std::initializer_list<const char*> programs) {
        for (const char* name : programs) programs_.push_back(builtProgram(name));
    }
    void SetUp() override {
        Base::SetUp();
        ASSERT_TRUE(isTmuxInstalled()) << "tmux is not installed";
        for (const std::filesystem::path& program : programs_)
            ASSERT_TRUE(std::filesystem::exists(program))
                << program.filename().string() << " is not built in " << TRAM_BINARY_DIR;
    }

  private:
    std::vector<std::filesystem::path> programs_;
};

class TmuxSession {
  public:
    TmuxSession() {
        static int counter = 0;
        socket_ = "tram-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    }
    ~TmuxSession() { tmux("kill-server"); }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Starts `program words...` in `directory` with the given environment words.
    bool start(const std::filesystem::path& directory, const std::string& program,
               const std::vector<std::string>& words, const std::vector<std::string>& env) {
        std::string line = "cd " + shellQuoted(directory.string()) + " && env";
        for (const auto& e : env) line += " " + shellQuoted(e);
        line += " " + shellQuoted(program);
        for (const auto& w : words) line += " " + shellQuoted(w);
        line += "; echo EXIT=$?; stty -a; sleep 600";
        return tmux("new-session -d -x 80 -y 25 -s t " + shellQuoted(line)) == 0;
    }
    // tmux key names ("M-f", "Right", "Enter") or, with literal, text as typed.
    void send(const std::string& keys, bool literal = false) {
        tmux(std::string("send-keys -t t ") + (literal ? "-l " : "") + keys);
    }
    void type(const std::string& text) { send(shellQuoted(text), true); }
    // Pastes as the terminal does: bracketed when the program turned that mode on.
    void paste(const std::string& text) {
        tmux("set-buffer -b tram " + shellQuoted(text));
        tmux("paste-buffer -p -d -b tram -t t");
    }
    void resize(int columns, int rows) {
        tmux("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    }
    // The screen with its colours as escape sequences.
    std::string screenWithColours() { return commandOutput(base() + " capture-pane -p -e -t t"); }
    std::string screen() { return commandOutput(base() + " capture-pane -p -t t"); }
    // Polls the screen until it holds `text`; false after the time runs out.
    bool waitFor(const std::string& text, int milliseconds = 5000) {
        for (int waited = 0; waited < milliseconds; waited += 25) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // The character (as UTF-8) shown at a screen row and column.
    std::string cellAt(int row, int column) {
        const std::string text = screen();
        std::size_t at = 0;
        for (int r = 0; r < row && at != std::string::npos; ++r) at = text.find('\n', at) + 1;
        if (at == std::string::npos) return {};
        // Columns count characters; frame and arrow characters take several bytes.
        for (int c = 0; at < text.size() && text[at] != '\n'; ++c) {
            std::size_t length = 1;
            while (at + length < text.size() &&
                   (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
                ++length;
            if (c == column) return text.substr(at, length);
            at += length;
        }
        return " ";  // capture leaves out trailing blanks
    }
    // The program's process id (a child of the pane's shell), or -1.
    int programPid() {
        const std::string shell = commandOutput(base() + " display -p -t t '#{pane_pid}'");
        const std::string child =
            commandOutput("pgrep -P " + std::to_string(std::atoi(shell.c_str())) + " -x trambelo");
        return child.empty() ? -1 : std::atoi(child.c_str());
    }

  private:
    std::string base() const { return "tmux -L " + socket_ + " -f /dev/null"; }
    int tmux(const std::string& args) {
        return std::system((base() + " " + args + " >/dev/null 2>&1").c_str());
    }
    std::string socket_;
};

}  // namespace tram::test
