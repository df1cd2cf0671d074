// Scenario tests: keys in, screen rows (and values or a song) out, one directory
// per case under tests/scenarios/<area>/<case>/:
//   driver   optional: the name of a registered driver that runs the case
//            ("program" when absent: the program's command loop, once it exists)
//   keys     the input in key notation (below)
//   screen   rows to compare, "NN|text" (code page 437 shown as UTF-8; trailing
//            blanks ignored); taken at <snap> in the keys, else at the end
//   attributes  optional: the same rows' attributes as runs of equal bytes,
//            "NN|07x13 09x1 07x66" (hex attribute, x, number of cells)
//   values   optional: the text the driver returns (its variables)
//   start    optional: a work file to load first
//   song     optional: the song afterwards, compared as dump text
//   error    optional: reported messages, one main text per line; without it,
//            no message may appear
// TRAM_BLESS=1 rewrites screen, attributes, values and error from what the case produced.
//
// Key notation: characters stand for themselves (newlines are ignored); names in
// angle brackets are keys: <ret> <esc> <tab> <btab> <bs> <up> <f5> <s-f1> <c-t>
// <a-f> <lt> (a literal "<") ...; mouse and time: <click R,C> <press R,C>
// <release R,C> <move R,C> <dclick R,C> at screen row R, column C (the right
// button: <rpress R,C> <rrelease R,C>; a left press with Alt or Ctrl held:
// <apress R,C> <cpress R,C>), <idle N>
// ticks, and <snap> where the screen is to be looked at.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tram::test {

struct ScriptItem {
    enum class Kind { Key, Click, Press, Release, Move, DoubleClick, Idle, Snap };
    Kind kind = Kind::Key;
    int code = 0;  // key code; ticks for Idle
    int row = 0;
    int column = 0;
    int button = 0;              // mouse: 0 left, 1 right
    std::uint8_t modifiers = 0;  // mouse press: key_codes kModAlt, kModCtrl
    friend bool operator==(const ScriptItem&, const ScriptItem&) = default;
};

// Nothing when the text holds an unknown name or a malformed token.
std::optional<std::vector<ScriptItem>> parseKeyNotation(std::string_view text);
std::string formatKeyNotation(const std::vector<ScriptItem>& items);
// The name of a key code in the notation ("<f5>", "a"), for every code the table knows.
std::string keyName(int code);
// Every named key code, for the round-trip test.
std::vector<int> namedKeyCodes();

// Puts the items on the headless input script. Returns how many steps follow
// the first <snap>, or -1 without one.
int scriptItems(const std::vector<ScriptItem>& items);

// A driver runs one case against the headless screen and returns its values text.
using ScenarioDriver = std::string (*)();
struct ScenarioDriverRegistration {
    ScenarioDriverRegistration(const char* name, ScenarioDriver driver);
};

// Loading a start song and dumping the song afterwards, installed by the layers
// that can (until then a case with start or song fails with a clear message).
struct ScenarioSongHooks {
    bool (*load)(const std::filesystem::path& workFile) = nullptr;
    std::string (*dumpCurrent)() = nullptr;
    std::string (*dumpFile)(const std::filesystem::path& workFile) = nullptr;
};
void setScenarioSongHooks(const ScenarioSongHooks& hooks);

// Every case directory under root, sorted.
std::vector<std::filesystem::path> scenarioCases(const std::filesystem::path& root);
// Runs one case inside a running test and reports differences as failures.
void runScenarioCase(const std::filesystem::path& caseDirectory);

}  // namespace tram::test

#define TRAM_SCENARIO_DRIVER(name, fn)                                              \
    static const ::tram::test::ScenarioDriverRegistration tramScenarioDriver_##fn { \
        (name), (fn)                                                                \
    }
