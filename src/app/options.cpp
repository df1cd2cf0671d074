#include "app/options.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <system_error>

#include "platform/state_reset.h"

namespace tram::app {

StartupState startup;

void resetStartup() {
    startup = {};
}
TRAM_REGISTER_RESET(100, resetStartup);

namespace {

// Legend: letter (upper case), the switch it sets and the value it takes.
// H is not here: it reads a number and ends the word.
struct FlagLetter {
    char letter;
    bool StartupState::*flag;
    bool value;
};
constexpr std::array kFlagLetters = {
    FlagLetter{'B', &StartupState::isSpaceNotPlay, true},
    FlagLetter{'C', &StartupState::interceptBreakKeys, false},
    FlagLetter{'D', &StartupState::isSlowSysexSending, true},
    FlagLetter{'M', &StartupState::isMouseAllowed, false},
    FlagLetter{'O', &StartupState::isNoteOffAs8n, true},
    FlagLetter{'R', &StartupState::isNoRunningStatus, true},
    FlagLetter{'S', &StartupState::runSetupFirst, true},
    FlagLetter{'X', &StartupState::skipDumpMacroFile, true},
};

// The digits behind H. Anything that is not a number from 1 to 65535 keeps the
// default, so an overlong or negative value can never shrink the heap's arena.
std::uint16_t memoryReserveFrom(std::string_view digits) {
    // The usual string-to-number rule: leading blanks and one plus sign are allowed.
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t'))
        digits.remove_prefix(1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    long long value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc{} || end == digits.data()) return kDefaultMemoryReserve;
    if (value < 1 || value > 0xFFFF) return kDefaultMemoryReserve;
    return static_cast<std::uint16_t>(value);
}

// Every absolute path begins with "/", so a "/" word is an option word only
// when it could not be a path: no second "/" and nothing of that name exists.
bool isOptionWord(std::string_view word) {
    if (word.empty()) return false;
    if (word.front() == '-') return true;
    if (word.front() != '/') return false;
    if (word.find('/', 1) != std::string_view::npos) return false;
    std::error_code ec;
    return !std::filesystem::exists(std::filesystem::path(word), ec);
}

// Applies the letters of one option word; returns the first unknown letter as typed.
std::optional<char> applyLetters(std::string_view letters, StartupState& state) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
        char typed = letters[i];
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(typed)));
        if (letter == 'H') {
            state.memoryReserve = memoryReserveFrom(letters.substr(i + 1));
            return std::nullopt;
        }
        bool known = false;
        for (const FlagLetter& f : kFlagLetters) {
            if (f.letter != letter) continue;
            state.*f.flag = f.value;
            known = true;
        }
        if (!known) return typed;
    }
    return std::nullopt;
}

}  // namespace

Result<Done> parseOptions(std::span<const std::string_view> words, StartupState& state) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string_view word = words[i];
        if (word == "--") {
            if (i + 1 < words.size()) state.workFileName = std::string(words[i + 1]);
            return Done{};
        }
        if (!isOptionWord(word)) {
            state.workFileName = std::string(word);
            return Done{};
        }
        if (auto unknown = applyLetters(word.substr(1), state))
            return Error{kUnknownOption, std::string(1, *unknown)};
    }
    return Done{};
}

InfoRequest infoRequested(std::span<const std::string_view> words) {
    for (std::string_view word : words) {
        if (word == "--help") return InfoRequest::Help;
        if (word == "--version") return InfoRequest::Version;
        if (word == "--" || !isOptionWord(word)) break;
    }
    return InfoRequest::None;
}

std::string usageText() {
    return "Usage: trambelo [options] [workfile]\n"
           "\n"
           "A keyboard-driven MIDI sequencer for the terminal (80x25 or larger).\n"
           "Options begin with - or / and may be combined (-bo); letters are case-insensitive.\n"
           "  B          Space does not start playback\n"
           "  C          let Ctrl-C interrupt the program\n"
           "  D          send system exclusive slowly (one clock tick after every byte)\n"
           "  Hn         leave n paragraphs of 16 bytes of memory free\n"
           "  M          do not use the mouse\n"
           "  O          send note-offs as 8n\n"
           "  R          do not use running status\n"
           "  S          run the setup screens first\n"
           "  X          do not read the dump-request macro file TRAMBELO.SXT\n"
           "  --         ends the options; the next word is the work file\n"
           "  --help     this text\n"
           "  --version  the version\n"
           "A work file name without an extension gets \".WRK\".\n"
           "\n"
           "Where MIDI goes is set by TRAM_MIDI_OUT and TRAM_MIDI_IN, or in Settings, MIDI Ports.\n"
           "More in README.md in Trambelo's source directory (Command line, Environment, MIDI).\n";
}

std::string unknownOptionMessage(char letter) {
    return std::string("Unknown option: ") + letter + "\a\n";
}

}  // namespace tram::app
