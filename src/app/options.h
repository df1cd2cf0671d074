// The command line and the process-wide switches it sets. Start-up fills
// StartupState once, before the command loop; every other module only reads it.
// Option words begin with "-" or "/" and carry one or more letters; the first
// other word names the work file and later words are ignored.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tram::app {

inline constexpr std::uint16_t kDefaultMemoryReserve = 1;  // paragraphs of 16 bytes

struct StartupState {
    std::string programPath;                              // the first command-line word, as typed
    std::filesystem::path programDirectory;               // absolute; empty when it cannot be found
    bool isSpaceNotPlay = false;                          // B: Space never starts playback
    bool interceptBreakKeys = true;                       // C clears it
    bool isSlowSysexSending = false;                      // D: wait a clock tick after every byte
    std::uint16_t memoryReserve = kDefaultMemoryReserve;  // H: paragraphs left to the system
    bool isMouseAllowed = true;                           // M clears it
    bool isNoteOffAs8n = false;                           // O: note-off as 8n, velocity 0
    bool isNoRunningStatus = false;        // R: every message carries its status byte
    bool runSetupFirst = false;            // S
    bool skipDumpMacroFile = false;        // X
    std::string workFileName;              // as given; empty when none
    std::filesystem::path startDirectory;  // empty when it could not be read
    bool isMpuPresent = false;             // set by the interface probe
};

extern StartupState startup;
void resetStartup();

// Error code of parseOptions; the error's detail holds the letter as typed.
inline constexpr int kUnknownOption = 1;

// Parses the words behind the program name into `state`. Letters before an
// unknown one have taken effect when it is met.
Result<Done> parseOptions(std::span<const std::string_view> words, StartupState& state);

// "Unknown option: %c\a\n" for the letter as typed.
std::string unknownOptionMessage(char letter);
// The line behind it on the standard error stream.
inline constexpr const char* kHelpHint = "Try 'trambelo --help'.\n";

// The exact words --help and --version, met among the option words before any letter is
// read (a word "--help" would otherwise be read as the letters -, h, e, l, p).
enum class InfoRequest { None, Help, Version };
InfoRequest infoRequested(std::span<const std::string_view> words);
// The usage text: the command line, each option letter and its meaning, where the README is.
std::string usageText();
inline constexpr const char* kVersionText = "trambelo 2.0\n";

}  // namespace tram::app
