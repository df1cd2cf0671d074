// The dump-request macros: named system-exclusive request messages read from the macro file
// at start-up, which the librarian's Receive sends to ask an instrument for its dump. The
// table lives in ordinary memory (it is read before the heap exists) and survives new songs;
// entry 0 is always the panel entry with no request. Parsing and filling are pure.
//
// A request may hold placeholder bytes, replaced when it is sent:
//   FD  the channel/unit answer (1-32) minus 1
//   FE  the patch answer (0-127)
//   FF  the counter (from..thru, each value one request)
//   FC  nothing of its own: the next two bytes, after their own replacement, are ORed into
//       one byte (masked to 7 bits)
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace tram::sysx {

inline constexpr std::uint8_t kOrNextTwo = 0xFC;
inline constexpr std::uint8_t kChannelByte = 0xFD;
inline constexpr std::uint8_t kPatchByte = 0xFE;
inline constexpr std::uint8_t kCounterByte = 0xFF;
inline constexpr int kLargestCounter = 127;
inline constexpr std::size_t kMacroLineLimit = 128;  // characters, line end not counted
inline constexpr std::string_view kPanelEntryName = "<You start dump on front panel>";
inline constexpr std::string_view kMacroFileName = "TRAMBELO.SXT";

struct DumpMacro {
    std::string name;                   // code page 437
    std::vector<std::uint8_t> request;  // F0 ... F7 with placeholders; empty for the panel entry
    int from = 0;                       // counter range, 0-127, from <= thru
    int thru = 0;
    bool operator==(const DumpMacro&) const = default;
};

struct DumpMacrosState {
    std::vector<DumpMacro> macros{DumpMacro{std::string(kPanelEntryName), {}, 0, 0}};
};
extern DumpMacrosState dumpMacros;
void resetDumpMacros();  // the panel entry alone

// Error code of parseDumpMacros; the detail names the line ("line 3").
inline constexpr int kMacroSyntaxError = 1;

// The macros of a whole file, in file order (the panel entry not included). Lines end at LF
// (a CR before it is dropped); 0x1A ends the file; a last line without LF counts. A line
// whose first character after blanks and tabs is ";" is a comment; empty lines are skipped.
// Any other line is a quoted name (UTF-8, stored in code page 437), an optional counter
// range "/from thru/", then hexadecimal bytes from F0 to F7.
Result<std::vector<DumpMacro>> parseDumpMacros(std::span<const std::uint8_t> file);

// The panel entry followed by `macros`.
void installDumpMacros(std::vector<DumpMacro> macros);

bool needsChannel(const DumpMacro& macro);  // holds FD
bool needsPatch(const DumpMacro& macro);    // holds FE

// One request as it goes out: placeholders replaced, up to and including the first F7.
// channel is the answer as typed (1-32), patch 0-127, counter from..thru.
std::vector<std::uint8_t> fillRequest(std::span<const std::uint8_t> request, int channel, int patch,
                                      int counter);

}  // namespace tram::sysx
