/*
 * Runs a scenario directory as a test: it parses the key notation into items, puts them on the
 * headless input script, lets a registered driver consume them, and compares the resulting screen,
 * values, song and messages with the files in the directory. The same tables serve parsing and
 * formatting, so the notation can be converted both ways. The picture is taken by an idle hook
 * while the driver is still running, or after it returns if the hook took none. `snap` carries
 * that state between the hook and runScenarioCase, which resets it before each run. Drivers and
 * song hooks must be registered before a case that needs them.
 */
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/cp437.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "screen/events.h"
#include "screen/mouse.h"
#include "support/headless_screen.h"
#include "support/test_state.h"

namespace tram::test {

namespace keys = platform::key_codes;
namespace fs = std::filesystem;

namespace {

struct NamedKey {
    std::string name;
    int code;
};

// Every key with a name: the fixed ones, then the generated families (function
// keys with their Shift, Ctrl and Alt forms, Ctrl-letters, Alt-letters).
std::vector<NamedKey> buildNameTable() {
    // Order matters where two names share a code: keyName returns the first match, so an earlier
    // entry is the one formatKeyNotation writes.
    std::vector<NamedKey> t = {
        {"ret", keys::Return},      {"esc", keys::Escape},      {"tab", keys::Tab},
        {"btab", keys::ShiftTab},   {"bs", keys::Backspace},    {"lt", '<'},
        {"up", keys::Up},           {"down", keys::Down},       {"left", keys::Left},
        {"right", keys::Right},     {"home", keys::Home},       {"end", keys::End},
        {"pgup", keys::PgUp},       {"pgdn", keys::PgDn},       {"ins", keys::Ins},
        {"del", keys::Del},         {"c-left", keys::CtrlLeft}, {"c-right", keys::CtrlRight},
        {"c-home", keys::CtrlHome}, {"c-end", keys::CtrlEnd},   {"c-pgup", keys::CtrlPgUp},
        {"c-pgdn", keys::CtrlPgDn}, {"quit", keys::Quit},
    };
    for (int n = 1; n <= 10; ++n) {
        const std::string f = "f" + std::to_string(n);
        // Counts on the ten codes of each function key family being consecutive, so "f5" is F1 +
        // 4.
        t.push_back({f, keys::F1 + n - 1});
        t.push_back({"s-" + f, keys::ShiftF1 + n - 1});
        t.push_back({"c-" + f, keys::CtrlF1 + n - 1});
        t.push_back({"a-" + f, keys::AltF1 + n - 1});
    }
    // Ctrl-letters other than the ones named above (h, i, m and [ are Backspace, Tab, Return,
    // Escape).
    for (char c = 'a'; c <= 'z'; ++c)
        if (c != 'h' && c != 'i' && c != 'm') t.push_back({std::string("c-") + c, c - 'a' + 1});
    // The position in this string is the offset from AltQ, and the underscores hold the places of
    // codes without a letter. 'A' is at index 14, so "a-a" is AltQ + 14, and 'Z' at index 28 makes
    // "a-z" AltQ + 28. Removing an underscore would shift the letters after it.
    constexpr std::string_view kAltRows = "QWERTYUIOP____ASDFGHJKL_____ZXCVBNM";
    for (std::size_t i = 0; i < kAltRows.size(); ++i)
        if (kAltRows[i] != '_')
            t.push_back({std::string("a-") + static_cast<char>(kAltRows[i] - 'A' + 'a'),
                         keys::AltQ + static_cast<int>(i)});
    return t;
}

const std::vector<NamedKey>& nameTable() {
    static const std::vector<NamedKey> table = buildNameTable();
    return table;
}

std::optional<int> codeForName(std::string_view name) {
    for (const auto& k : nameTable())
        if (k.name == name) return k.code;
    return std::nullopt;
}

// The mouse words: what each stands for.
struct MouseWord {
    ScriptItem::Kind kind;
    int button = 0;
    std::uint8_t modifiers = 0;
};
const std::map<std::string, MouseWord, std::less<>>& mouseWords() {
    using K = ScriptItem::Kind;
    // Fields left out are 0, so a plain word means the left button with no modifier.
    static const std::map<std::string, MouseWord, std::less<>> words = {
        {"click", {K::Click}},
        {"press", {K::Press}},
        {"release", {K::Release}},
        {"move", {K::Move}},
        {"dclick", {K::DoubleClick}},
        {"rpress", {K::Press, 1}},
        {"rrelease", {K::Release, 1}},
        {"apress", {K::Press, 0, platform::kModAlt}},
        {"cpress", {K::Press, 0, platform::kModCtrl}}};
    return words;
}

// The word standing for a mouse item.
std::string mouseWordOf(const ScriptItem& i) {
    // Kind alone is not enough, because press, rpress, apress and cpress all have the kind Press
    // and differ only in button or modifiers.
    for (const auto& [word, m] : mouseWords())
        if (m.kind == i.kind && m.button == i.button && m.modifiers == i.modifiers) return word;
    // Reached for a combination without a word, such as a right press with Alt. parseToken does
    // not accept "?", so such an item cannot be read back.
    return "?";
}

// "<click 3,40>" and the like: the word and the numbers after it.
std::optional<ScriptItem> parseToken(std::string_view token) {
    const auto& kMouseWords = mouseWords();
    if (token == "snap") return ScriptItem{ScriptItem::Kind::Snap};
    // The whole token is tried as a key name before it is split at a space, since key names take
    // no arguments.
    if (auto code = codeForName(token)) return ScriptItem{ScriptItem::Kind::Key, *code};
    const auto space = token.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string word(token.substr(0, space));
    std::istringstream numbers{std::string(token.substr(space + 1))};
    if (word == "idle") {
        int ticks = 0;
        if (!(numbers >> ticks) || ticks < 0) return std::nullopt;
        return ScriptItem{ScriptItem::Kind::Idle, ticks};
    }
    auto it = kMouseWords.find(word);
    if (it == kMouseWords.end()) return std::nullopt;
    int row = 0, column = 0;
    char comma = 0;
    if (!(numbers >> row >> comma >> column) || comma != ',') return std::nullopt;
    // The word supplies kind, button and modifiers, and the numbers supply the place: "rpress
    // 3,40" becomes a Press at row 3, column 40 with button 1.
    return ScriptItem{it->second.kind, 0, row, column, it->second.button, it->second.modifiers};
}

std::map<std::string, ScenarioDriver>& drivers() {
    // Created on first use, because ScenarioDriverRegistration objects in other source files may
    // be constructed before this file's own globals.
    static std::map<std::string, ScenarioDriver> d;
    return d;
}

// The hooks stay null until setScenarioSongHooks is called; runScenarioCase asserts the ones a
// case needs before calling them.
ScenarioSongHooks songHooks;

// A file that cannot be opened reads as empty text, so callers that must tell the two apart check
// that it exists first.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Also removes line ends, which lets a one-line file such as `driver` or `start` be used directly
// as a name.
std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

std::string rowAsUtf8(const std::string& cp437Row) {
    std::string out;
    for (unsigned char c : cp437Row) platform::appendCp437AsUtf8(out, c);
    return trimRight(out);
}

// The snapshot taken at <snap>: the rows as UTF-8.
struct SnapState {
    // Script steps that follow the snap; -1 when the keys contain none, which keeps snapWhenDue
    // from ever firing.
    int stepsAfter = -1;
    bool isTaken = false;
    std::vector<std::string> rows;
    std::vector<std::string> attributes;  // per row, as runs "07x13 09x1 ..."
};
// Kept at file level because the idle hook takes no arguments through which it could be passed.
SnapState snap;

// A row's attributes as runs of equal bytes: "07x13 09x1 07x66".
std::string attributeRuns(int row) {
    // The lengths in a row always add up to the screen width, as in 13 + 1 + 66 = 80, because each
    // run starts where the one before ended.
    std::string runs;
    int column = 0;
    while (column < platform::kScreenColumns) {
        const std::uint8_t a = screenAttribute(row, column);
        int length = 1;
        while (column + length < platform::kScreenColumns &&
               screenAttribute(row, column + length) == a)
            ++length;
        char run[16];
        std::snprintf(run, sizeof run, "%s%02Xx%d", runs.empty() ? "" : " ", a, length);
        runs += run;
        column += length;
    }
    return runs;
}

// Stores one entry per screen row in both lists, so a row number from an expectation file can
// index them directly.
void takeRows() {
    snap.rows.clear();
    snap.attributes.clear();
    for (int r = 0; r < platform::kScreenRows; ++r) {
        snap.rows.push_back(rowAsUtf8(screenRowText(r)));
        snap.attributes.push_back(attributeRuns(r));
    }
    snap.isTaken = true;
}

// Takes the picture once, at the first idle call where the input before the snap has been
// consumed. For "a<snap>b", if each item takes one step, stepsAfter is 1 and the picture is due
// when two steps remain: the snap's idle step and the 'b'.
void snapWhenDue() {
    if (!snap.isTaken && snap.stepsAfter >= 0 &&
        // The idle hook runs before the wait takes the idle step, so the snap's
        // own step is still there when everything before it has been handled.
        static_cast<int>(platform::headlessInput.script.size()) <= snap.stepsAfter + 1)
        takeRows();
}

struct ExpectedRow {
    int row;
    std::string text;
};
std::vector<ExpectedRow> readScreenFile(const fs::path& p) {
    std::vector<ExpectedRow> rows;
    std::istringstream in(readText(p));
    std::string line;
    while (std::getline(in, line)) {
        // Lines without a bar as their third character are skipped. "07|abc" gives row 7 and the
        // text "abc"; the part before the bar must be a number, since std::stoi throws otherwise.
        if (line.size() < 3 || line[2] != '|') continue;
        rows.push_back({std::stoi(line.substr(0, 2)), trimRight(line.substr(3))});
    }
    return rows;
}

bool isBlessing() {
    const char* b = std::getenv("TRAM_BLESS");
    return b && std::string_view(b) == "1";
}

// Gives an empty string when nothing was reported, which is what a case without an `error` file is
// compared against.
std::string reportedText() {
    std::string text;
    for (const auto& m : capturedMessages()) text += m.main + "\n";
    return text;
}

}  // namespace

std::optional<std::vector<ScriptItem>> parseKeyNotation(std::string_view text) {
    std::vector<ScriptItem> items;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c != '<') {
            // The cast keeps bytes above 127 from becoming negative key codes.
            items.push_back({ScriptItem::Kind::Key, static_cast<unsigned char>(c)});
            ++i;
            continue;
        }
        const auto close = text.find('>', i);
        // One bad token rejects the whole text, so a misspelt key name cannot run as a shorter
        // script. A '>' outside a token is an ordinary character.
        if (close == std::string_view::npos) return std::nullopt;
        auto item = parseToken(text.substr(i + 1, close - i - 1));
        if (!item) return std::nullopt;
        items.push_back(*item);
        i = close + 1;
    }
    return items;
}

std::string keyName(int code) {
    // Must come before the printable range, which would return a bare "<" that parseKeyNotation
    // takes for the start of a token.
    if (code == '<') return "<lt>";
    if (code >= 32 && code < 127) return std::string(1, static_cast<char>(code));
    for (const auto& k : nameTable())
        if (k.code == code) return "<" + k.name + ">";
    // An unknown code gives empty text, so formatKeyNotation leaves that key out without a sign.
    return {};
}

std::vector<int> namedKeyCodes() {
    std::vector<int> codes;
    for (const auto& k : nameTable()) codes.push_back(k.code);
    return codes;
}

// The reverse of parseKeyNotation, except that keys come out under their first name in the table
// and line breaks are not restored.
std::string formatKeyNotation(const std::vector<ScriptItem>& items) {
    std::string out;
    auto at = [](const char* word, const ScriptItem& i) {
        return "<" + std::string(word) + " " + std::to_string(i.row) + "," +
               std::to_string(i.column) + ">";
    };
    for (const auto& i : items) {
        switch (i.kind) {
            case ScriptItem::Kind::Key:
                out += keyName(i.code);
                break;
            case ScriptItem::Kind::Click:
            case ScriptItem::Kind::Press:
            case ScriptItem::Kind::Release:
            case ScriptItem::Kind::Move:
            case ScriptItem::Kind::DoubleClick:
                out += at(mouseWordOf(i).c_str(), i);
                break;
            case ScriptItem::Kind::Idle:
                out += "<idle " + std::to_string(i.code) + ">";
                break;
            case ScriptItem::Kind::Snap:
                out += "<snap>";
                break;
        }
    }
    return out;
}

// Counts by the size of the script rather than by items, so the result holds even if one item adds
// several steps.
int scriptItems(const std::vector<ScriptItem>& items) {
    int snapIndex = -1;
    std::size_t stepsBeforeSnap = 0;
    for (const auto& i : items) {
        switch (i.kind) {
            case ScriptItem::Kind::Key:
                platform::scriptKey(i.code);
                break;
            case ScriptItem::Kind::Click:
                platform::scriptClick(i.row, i.column);
                break;
            case ScriptItem::Kind::Press:
                platform::scriptMousePress(i.row, i.column, i.button, i.modifiers);
                break;
            case ScriptItem::Kind::Release:
                platform::scriptMouseRelease(i.row, i.column, i.button);
                break;
            case ScriptItem::Kind::Move:
                platform::scriptMouseMove(i.row, i.column);
                break;
            case ScriptItem::Kind::DoubleClick:
                platform::scriptDoubleClick(i.row, i.column);
                break;
            case ScriptItem::Kind::Idle:
                platform::scriptIdle(i.code);
                break;
            case ScriptItem::Kind::Snap:
                // Only the first snap counts; later ones add nothing to the script.
                if (snapIndex < 0) {
                    // The idle step makes the program wait at this point, giving the idle hook its
                    // chance to run. The size is read after adding it, so the step itself is not
                    // in the returned count, and snapWhenDue adds 1 to make up for that.
                    platform::scriptIdle(1);
                    snapIndex = 0;
                    stepsBeforeSnap = platform::headlessInput.script.size();
                }
                break;
        }
    }
    if (snapIndex < 0) return -1;
    return static_cast<int>(platform::headlessInput.script.size() - stepsBeforeSnap);
}

ScenarioDriverRegistration::ScenarioDriverRegistration(const char* name, ScenarioDriver driver) {
    // Registering a name again replaces the earlier driver.
    drivers()[name] = driver;
}

void setScenarioSongHooks(const ScenarioSongHooks& hooks) {
    songHooks = hooks;
}

std::vector<fs::path> scenarioCases(const fs::path& root) {
    std::vector<fs::path> cases;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && it->path().filename() == "keys")
            cases.push_back(it->path().parent_path());
    // Directory iteration has no fixed order, so sorting keeps the order of cases the same from
    // run to run.
    std::sort(cases.begin(), cases.end());
    return cases;
}

// The ASSERT checks return from this function at once, so a case with an unknown driver, bad keys
// or an unloadable start song is never run.
void runScenarioCase(const fs::path& dir) {
    const std::string driverName =
        fs::exists(dir / "driver") ? trimRight(readText(dir / "driver")) : "program";
    auto driver = drivers().find(driverName);
    ASSERT_NE(driver, drivers().end()) << "no scenario driver named " << driverName;
    auto items = parseKeyNotation(readText(dir / "keys"));
    ASSERT_TRUE(items.has_value()) << "keys: unknown key name or malformed token";
    // Also blanks the terminal and clears its problems, so nothing from an earlier case is left
    // over.
    ASSERT_NE(startHeadlessScreen(), nullptr);
    screen::initMouse();
    if (fs::exists(dir / "start")) {
        ASSERT_NE(songHooks.load, nullptr) << "start songs need the work-file loader hook";
        ASSERT_TRUE(songHooks.load(dir / trimRight(readText(dir / "start"))));
    }
    // Reset before the hook is installed, or a picture left from the previous case would count as
    // already taken.
    snap = {};
    snap.stepsAfter = scriptItems(*items);
    screen::setIdleHook(snapWhenDue);
    // The driver consumes the script here, and snapWhenDue may run many times before it returns.
    const std::string values = driver->second();
    screen::setIdleHook(nullptr);
    // Without a snap, or when no idle call came at the right time, the final screen is compared
    // instead.
    if (!snap.isTaken) takeRows();

    const bool bless = isBlessing();
    if (fs::exists(dir / "screen")) {
        std::string blessed;
        // The file itself selects the rows to check. Blessing rewrites just those rows, so a new
        // case needs at least a line such as "00|" for each row it wants; an empty file stays
        // empty.
        for (const auto& want : readScreenFile(dir / "screen")) {
            // Guards the index into snap.rows below.
            ASSERT_TRUE(want.row >= 0 && want.row < platform::kScreenRows);
            const std::string& got = snap.rows[static_cast<std::size_t>(want.row)];
            if (!bless) {
                EXPECT_EQ(got, want.text) << "screen row " << want.row;
            }
            char prefix[8];
            std::snprintf(prefix, sizeof prefix, "%02d|", want.row);
            blessed += prefix + got + "\n";
        }
        if (bless) writeText(dir / "screen", blessed);
    }
    if (fs::exists(dir / "attributes")) {
        std::string blessed;
        // Follows the same rules as the screen rows, and uses the same picture, so text and
        // attributes belong to the same moment.
        for (const auto& want : readScreenFile(dir / "attributes")) {
            ASSERT_TRUE(want.row >= 0 && want.row < platform::kScreenRows);
            const std::string& got = snap.attributes[static_cast<std::size_t>(want.row)];
            if (!bless) {
                EXPECT_EQ(got, want.text) << "attributes of row " << want.row;
            }
            char prefix[8];
            std::snprintf(prefix, sizeof prefix, "%02d|", want.row);
            blessed += prefix + got + "\n";
        }
        if (bless) writeText(dir / "attributes", blessed);
    }
    if (fs::exists(dir / "values")) {
        if (bless) {
            writeText(dir / "values", values);
        } else {
            // Compared byte for byte, so trailing blanks and the final newline matter here, unlike
            // in the screen rows.
            EXPECT_EQ(values, readText(dir / "values"));
        }
    }
    if (fs::exists(dir / "song")) {
        ASSERT_TRUE(songHooks.dumpCurrent && songHooks.dumpFile)
            << "song comparison needs the dump hooks";
        // The expected side is a work file that goes through a dump as well, so the two are
        // compared as text. Blessing does not rewrite it.
        EXPECT_EQ(songHooks.dumpCurrent(),
                  songHooks.dumpFile(dir / trimRight(readText(dir / "song"))));
    }
    for (const std::string& p : headlessTerminal().problems) ADD_FAILURE() << "terminal: " << p;
    const std::string reported = reportedText();
    if (fs::exists(dir / "error")) {
        if (bless) {
            writeText(dir / "error", reported);
        } else {
            EXPECT_EQ(reported, readText(dir / "error"));
        }
    } else {
        // This holds while blessing too: an `error` file is not created for a case that lacks one,
        // so an unexpected message still fails.
        EXPECT_EQ(reported, "") << "messages were reported";
    }
}

}  // namespace tram::test
