#include "platform/key_decoder.h"

#include <array>
#include <optional>

#include "platform/cp437.h"

namespace tram::platform {

namespace {

using K = KeyCode;

// ---- Keys with modified forms ------------------------------------------------
// Each key appears once; its modified forms come from the modifier parameter (or
// rxvt's $ ^ @ endings) applied to this row. Alt wins over Ctrl, Ctrl over Shift,
// as on the PC; the Shift form of a cursor key is its plain code.
enum class Base : std::uint8_t {
    Up,
    Down,
    Right,
    Left,
    Home,
    End,
    Ins,
    Del,
    PgUp,
    PgDn,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};
struct BaseCodes {
    int plain;
    int shift;
    int ctrl;
    int alt;
};
// Indexed by Base. Columns: plain, Shift, Ctrl, Alt.
constexpr BaseCodes kBaseCodes[] = {
    // cursor keys
    {K::Up, K::Up, K::CtrlUp, K::AltUp},
    {K::Down, K::Down, K::CtrlDown, K::AltDown},
    {K::Right, K::Right, K::CtrlRight, K::AltRight},
    {K::Left, K::Left, K::CtrlLeft, K::AltLeft},
    {K::Home, K::Home, K::CtrlHome, K::AltHome},
    {K::End, K::End, K::CtrlEnd, K::AltEnd},
    {K::Ins, K::Ins, K::CtrlIns, K::AltIns},
    {K::Del, K::Del, K::CtrlDel, K::AltDel},
    {K::PgUp, K::PgUp, K::CtrlPgUp, K::AltPgUp},
    {K::PgDn, K::PgDn, K::CtrlPgDn, K::AltPgDn},
    // function keys: Shift, Ctrl and Alt forms each run in steps of one
    {K::F1, K::ShiftF1, K::CtrlF1, K::AltF1},
    {K::F1 + 1, K::ShiftF1 + 1, K::CtrlF1 + 1, K::AltF1 + 1},
    {K::F1 + 2, K::ShiftF1 + 2, K::CtrlF1 + 2, K::AltF1 + 2},
    {K::F1 + 3, K::ShiftF1 + 3, K::CtrlF1 + 3, K::AltF1 + 3},
    {K::F1 + 4, K::ShiftF1 + 4, K::CtrlF1 + 4, K::AltF1 + 4},
    {K::F1 + 5, K::ShiftF1 + 5, K::CtrlF1 + 5, K::AltF1 + 5},
    {K::F1 + 6, K::ShiftF1 + 6, K::CtrlF1 + 6, K::AltF1 + 6},
    {K::F1 + 7, K::ShiftF1 + 7, K::CtrlF1 + 7, K::AltF1 + 7},
    {K::F1 + 8, K::ShiftF1 + 8, K::CtrlF1 + 8, K::AltF1 + 8},
    {K::F10, K::ShiftF10, K::CtrlF10, K::AltF10},
    {K::F11, K::ShiftF11, K::CtrlF11, K::AltF11},
    {K::F12, K::ShiftF12, K::CtrlF12, K::AltF12},
};

KeyPress baseKey(Base base, std::uint8_t modifiers) {
    const BaseCodes& c = kBaseCodes[static_cast<int>(base)];
    int code = c.plain;
    if ((modifiers & kModAlt) != 0)
        code = c.alt;
    else if ((modifiers & kModCtrl) != 0)
        code = c.ctrl;
    else if ((modifiers & kModShift) != 0)
        code = c.shift;
    return {code, modifiers};
}

// Final letters of CSI and SS3 forms (bare, or with "1;m" before them).
struct LetterKey {
    char final;
    Base base;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', Base::Up},   {'B', Base::Down}, {'C', Base::Right}, {'D', Base::Left},
    {'H', Base::Home}, {'F', Base::End},                                        // xterm Home, End
    {'P', Base::F1},   {'Q', Base::F2},   {'R', Base::F3},    {'S', Base::F4},  // xterm F1-F4
};

// CSI n ~ forms. `shift` marks the numbers that rxvt and the console send for
// shifted function keys; `dialect` limits a row to one family (23 and 24).
struct TildeKey {
    int number;
    Base base;
    bool shift;
    std::optional<KeyDialect> dialect;
};
constexpr TildeKey kTildeKeys[] = {
    // editing keys: VT220 numbers, rxvt's 7 and 8 for Home and End
    {1, Base::Home, false, {}},
    {2, Base::Ins, false, {}},
    {3, Base::Del, false, {}},
    {4, Base::End, false, {}},
    {5, Base::PgUp, false, {}},
    {6, Base::PgDn, false, {}},
    {7, Base::Home, false, {}},
    {8, Base::End, false, {}},
    // function keys
    {11, Base::F1, false, {}},
    {12, Base::F2, false, {}},
    {13, Base::F3, false, {}},
    {14, Base::F4, false, {}},
    {15, Base::F5, false, {}},
    {17, Base::F6, false, {}},
    {18, Base::F7, false, {}},
    {19, Base::F8, false, {}},
    {20, Base::F9, false, {}},
    {21, Base::F10, false, {}},
    {23, Base::F11, false, KeyDialect::Xterm},
    {24, Base::F12, false, KeyDialect::Xterm},
    // rxvt and Linux console: shifted F1-F10
    {23, Base::F1, true, KeyDialect::Rxvt},
    {24, Base::F2, true, KeyDialect::Rxvt},
    {25, Base::F3, true, {}},
    {26, Base::F4, true, {}},
    {28, Base::F5, true, {}},
    {29, Base::F6, true, {}},
    {31, Base::F7, true, {}},
    {32, Base::F8, true, {}},
    {33, Base::F9, true, {}},
    {34, Base::F10, true, {}},
};

// Alt with a punctuation key: 256 + the scan code of that key.
struct AltPunctuation {
    char character;
    int code;
};
constexpr AltPunctuation kAltPunctuation[] = {
    {'-', K::AltMinus},        {'=', K::AltEquals},     {'[', K::AltLeftBracket},
    {']', K::AltRightBracket}, {';', K::AltSemicolon},  {'\'', K::AltQuote},
    {'`', K::AltBackquote},    {'\\', K::AltBackslash}, {',', K::AltComma},
    {'.', K::AltPeriod},       {'/', K::AltSlash},
};

// The top three letter rows in scan-code order, from Alt-Q; "_" is not a letter.
constexpr std::string_view kScanOrderLetters = "QWERTYUIOP____ASDFGHJKL_____ZXCVBNM";

// Application keypad (SS3) and kitty's keypad key numbers, as the characters typed.
struct KeypadKey {
    char final;
    char character;
};
constexpr KeypadKey kSs3Keypad[] = {
    {'M', '\r'}, {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'},
    {'n', '.'},  {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'},
    {'t', '4'},  {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};
// kitty: 57399-57415 are KP_0 ... KP_9, decimal, divide, multiply, subtract, add,
// enter, equal; 57417-57426 the keypad's cursor keys.
constexpr std::string_view kKittyKeypadText = "0123456789./*-+\r=";
constexpr char32_t kKittyKeypadFirst = 57399;
constexpr char32_t kKittyKeypadCursorFirst = 57417;
constexpr Base kKittyKeypadCursor[] = {Base::Left, Base::Right, Base::Up,  Base::Down, Base::PgUp,
                                       Base::PgDn, Base::Home,  Base::End, Base::Ins,  Base::Del};

bool isPrivateUse(char32_t c) {
    return c >= 0xE000 && c <= 0xF8FF;
}

// ---- Results ----------------------------------------------------------------

Decoded complete(std::size_t length, InputItem item) {
    return {Match::Complete, length, item};
}
Decoded dropped(std::size_t length) {
    return complete(length, {});
}
Decoded partial() {
    return {Match::Partial, 0, {}};
}
Decoded keyResult(std::size_t length, KeyPress key) {
    if (key.code == 0) return dropped(length);
    InputItem item;
    item.kind = ItemKind::Key;
    item.key = key;
    return complete(length, item);
}
Decoded keyResult(std::size_t length, int code, std::uint8_t modifiers = 0) {
    return keyResult(length, KeyPress{code, modifiers});
}

// The terminal's modifier parameter is 1 + Shift 1 + Alt 2 + Ctrl 4 (+ Super 8,
// Hyper 16, Meta 32, and the lock keys above: Meta counts as Alt, the rest not).
std::uint8_t modifiersFromParameter(int parameter) {
    if (parameter < 1) return 0;
    const int bits = parameter - 1;
    auto m = static_cast<std::uint8_t>(bits & (kModShift | kModAlt | kModCtrl));
    if ((bits & 32) != 0) m |= kModAlt;
    return m;
}

// ---- CSI parameters -----------------------------------------------------------

inline constexpr int kMaxParameters = 4;
struct CsiParts {
    char prefix = 0;                            // '<', '=', '>' or '?' before the numbers; 0 none
    std::array<int, kMaxParameters> numbers{};  // -1 where left out
    std::array<int, kMaxParameters> subNumbers{};  // first ":" value of each, -1 none
    int count = 0;
    char final = 0;
    bool isMalformed = false;
};

CsiParts parseParameters(std::string_view body, char final) {
    CsiParts p;
    p.final = final;
    p.numbers.fill(-1);
    p.subNumbers.fill(-1);
    std::size_t i = 0;
    if (!body.empty() && body[0] >= '<' && body[0] <= '?') p.prefix = body[i++];
    if (i == body.size()) return p;
    p.count = 1;
    int field = 0;  // 0 the number, 1 the first sub-number, more are skipped
    for (; i < body.size(); ++i) {
        const char c = body[i];
        if (c == ';') {
            if (++p.count > kMaxParameters) {
                p.isMalformed = true;
                return p;
            }
            field = 0;
            continue;
        }
        if (c == ':') {
            ++field;
            continue;
        }
        if (c < '0' || c > '9') {
            p.isMalformed = true;
            return p;
        }
        int& slot = field == 0 ? p.numbers[p.count - 1] : p.subNumbers[p.count - 1];
        if (field > 1) continue;
        slot = slot < 0 ? c - '0' : (slot > 100000 ? slot : slot * 10 + (c - '0'));
    }
    return p;
}

int numberOr(const CsiParts& p, int index, int otherwise) {
    return index < p.count && p.numbers[index] >= 0 ? p.numbers[index] : otherwise;
}

// ---- Mouse ----------------------------------------------------------------------

Decoded mouseResult(std::size_t length, int code, int x, int y, bool isRelease) {
    // Wheel and extra buttons mean nothing to the program.
    if ((code & (64 | 128)) != 0) return dropped(length);
    InputItem item;
    item.kind = ItemKind::Mouse;
    MouseReport& m = item.mouse;
    m.column = x > 0 ? x - 1 : 0;
    m.row = y > 0 ? y - 1 : 0;
    if ((code & 4) != 0) m.modifiers |= kModShift;
    if ((code & 8) != 0) m.modifiers |= kModAlt;
    if ((code & 16) != 0) m.modifiers |= kModCtrl;
    constexpr int kProgramButton[] = {0, 2, 1, -1};  // terminal left, middle, right, none
    m.button = kProgramButton[code & 3];
    if (isRelease)
        m.action = MouseAction::Release;
    else if ((code & 32) != 0 || m.button < 0)
        m.action = MouseAction::Motion;
    else
        m.action = MouseAction::Press;
    return complete(length, item);
}

// CSI M followed by three bytes, each value + 32; button 3 is a release.
Decoded decodeLegacyMouse(std::string_view pending) {
    constexpr std::size_t kLength = 6;
    if (pending.size() < kLength) return partial();
    const int code = static_cast<unsigned char>(pending[3]) - 32;
    const int x = static_cast<unsigned char>(pending[4]) - 32;
    const int y = static_cast<unsigned char>(pending[5]) - 32;
    if (code < 0 || x < 1 || y < 1) return dropped(kLength);
    const bool isRelease = (code & 3) == 3 && (code & 32) == 0;
    return mouseResult(kLength, isRelease ? (code & ~3) | 3 : code, x, y, isRelease);
}

// ---- Characters ----------------------------------------------------------------

int altCodeForCharacter(char32_t c) {
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (c >= 'A' && c <= 'Z') {
        const auto at = kScanOrderLetters.find(static_cast<char>(c));
        return K::AltQ + static_cast<int>(at);
    }
    if (c == '0') return K::Alt0;
    if (c >= '1' && c <= '9') return K::Alt1 + static_cast<int>(c - '1');
    for (const AltPunctuation& a : kAltPunctuation)
        if (static_cast<char32_t>(a.character) == c) return a.code;
    return 0;
}

// Ctrl with a character: the control code the PC gives, or 0 for none.
int ctrlCodeForCharacter(char32_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 1);
    if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A' + 1);
    switch (c) {
        case '[':
            return 27;
        case '\\':
            return 28;
        case ']':
            return 29;
        case '6':
        case '^':
            return 30;
        case '-':
        case '_':
            return 31;
        default:
            return 0;
    }
}

// The key typed as a character: ASCII directly, anything else through code page 437.
int characterCode(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    const auto cp = unicodeToCp437(c);
    return cp ? *cp : 0;
}

// ---- Sequences ------------------------------------------------------------------

Decoded decodeTilde(const CsiParts& p, std::size_t length, KeyDialect dialect, std::uint8_t extra) {
    const int number = numberOr(p, 0, -1);
    // xterm's modifyOtherKeys: CSI 27 ; m ; character ~
    if (number == 27 && p.count >= 3)
        return keyResult(length, keyForCharacter(static_cast<char32_t>(numberOr(p, 2, 0)),
                                                 modifiersFromParameter(numberOr(p, 1, 1))));
    for (const TildeKey& t : kTildeKeys) {
        if (t.number != number || (t.dialect && *t.dialect != dialect)) continue;
        std::uint8_t m = modifiersFromParameter(numberOr(p, 1, 1)) | extra;
        if (t.shift) m |= kModShift;
        return keyResult(length, baseKey(t.base, m));
    }
    return dropped(length);
}

Decoded decodeCsiU(const CsiParts& p, std::size_t length) {
    if (p.prefix == '?') {  // the answer to the flags query
        InputItem item;
        item.kind = ItemKind::KittyReply;
        return complete(length, item);
    }
    if (p.prefix != 0) return dropped(length);
    const int number = numberOr(p, 0, -1);
    const std::uint8_t m = modifiersFromParameter(numberOr(p, 1, 1));
    const int event = p.count >= 2 ? p.subNumbers[1] : -1;
    if (number < 0 || event == 3) return dropped(length);  // releases are not keys
    auto c = static_cast<char32_t>(number);
    // With Shift, the shifted character if the terminal gave it (kitty flag 4).
    if ((m & kModShift) != 0 && p.subNumbers[0] > 0) {
        const auto shifted = static_cast<char32_t>(p.subNumbers[0]);
        KeyPress k = keyForCharacter(shifted, static_cast<std::uint8_t>(m & ~kModShift));
        k.modifiers = m;
        return keyResult(length, k);
    }
    const KeyPress k = keyForCharacter(c, m);
    if (k.code == 0 && c >= 0x80 && !isPrivateUse(c)) {
        InputItem item;
        item.kind = ItemKind::Unmappable;
        return complete(length, item);
    }
    return keyResult(length, k);
}

Decoded interpretCsi(const CsiParts& p, std::size_t length, KeyDialect dialect) {
    if (p.isMalformed) return dropped(length);
    if (p.prefix == '<' && (p.final == 'M' || p.final == 'm')) {
        if (p.count != 3) return dropped(length);
        return mouseResult(length, numberOr(p, 0, 0), numberOr(p, 1, 0), numberOr(p, 2, 0),
                           p.final == 'm');
    }
    if (p.prefix == '?' && p.final == 'c') {
        InputItem item;
        item.kind = ItemKind::DeviceAttributes;
        return complete(length, item);
    }
    if (p.final == 'u') return decodeCsiU(p, length);
    if (p.prefix != 0) return dropped(length);
    // rxvt endings: $ Shift, ^ Ctrl, @ Ctrl+Shift.
    if (p.final == '~' || p.final == '$' || p.final == '^' || p.final == '@') {
        std::uint8_t extra = 0;
        if (p.final == '$' || p.final == '@') extra |= kModShift;
        if (p.final == '^' || p.final == '@') extra |= kModCtrl;
        return decodeTilde(p, length, dialect, extra);
    }
    const std::uint8_t m = modifiersFromParameter(numberOr(p, 1, 1));
    if (p.final == 'Z') return keyResult(length, K::ShiftTab, m | kModShift);
    for (const LetterKey& l : kLetterKeys)
        if (l.final == p.final) return keyResult(length, baseKey(l.base, m));
    // rxvt: Shift with the arrows as CSI a-d.
    if (p.final >= 'a' && p.final <= 'd' && p.count == 0)
        return keyResult(length, baseKey(kLetterKeys[p.final - 'a'].base, kModShift));
    return dropped(length);  // focus reports, position reports and the rest
}

bool isCsiFinal(char c) {
    // rxvt ends modified keys with '$' too.
    return (c >= 0x40 && c <= 0x7E) || c == '$';
}

// pending starts with ESC [.
Decoded decodeCsi(std::string_view pending, bool timedOut, KeyDialect dialect) {
    if (pending.size() < 3) return timedOut ? keyResult(2, K::AltLeftBracket, kModAlt) : partial();
    // Linux console F1-F5: CSI [ A ... CSI [ E.
    if (pending[2] == '[') {
        if (pending.size() < 4) return timedOut ? dropped(3) : partial();
        const char c = pending[3];
        if (c >= 'A' && c <= 'E') return keyResult(4, baseKey(Base(int(Base::F1) + (c - 'A')), 0));
        return dropped(c >= 0x40 && c <= 0x7E ? 4 : 3);
    }
    if (pending[2] == 'M') {
        const Decoded d = decodeLegacyMouse(pending);
        return (d.match == Match::Partial && timedOut) ? dropped(pending.size()) : d;
    }
    for (std::size_t i = 2; i < pending.size(); ++i) {
        const char c = pending[i];
        const auto byte = static_cast<unsigned char>(c);
        if (isCsiFinal(c)) {
            const CsiParts p = parseParameters(pending.substr(2, i - 2), c);
            return interpretCsi(p, i + 1, dialect);
        }
        if (byte < 0x20 || byte >= 0x7F) return dropped(i);  // broken off: the rest decodes anew
    }
    const bool isOverlong = pending.size() >= kMaxSequenceLength;
    return (timedOut || isOverlong) ? dropped(pending.size()) : partial();
}

// pending starts with ESC O.
Decoded decodeSs3(std::string_view pending, bool timedOut) {
    if (pending.size() < 3) return timedOut ? keyResult(2, K::AltO, kModAlt) : partial();
    std::size_t at = 2;
    std::uint8_t m = 0;
    // Older terminals put the modifier between: ESC O 5 P.
    if (pending[at] >= '1' && pending[at] <= '9') {
        m = modifiersFromParameter(pending[at] - '0');
        if (pending.size() < 4) return timedOut ? dropped(3) : partial();
        ++at;
    }
    const char c = pending[at];
    const std::size_t length = at + 1;
    for (const LetterKey& l : kLetterKeys)
        if (l.final == c) return keyResult(length, baseKey(l.base, m));
    // rxvt: Ctrl with the arrows as SS3 a-d.
    if (c >= 'a' && c <= 'd')
        return keyResult(length, baseKey(kLetterKeys[c - 'a'].base, kModCtrl));
    for (const KeypadKey& k : kSs3Keypad)
        if (k.final == c) return keyResult(length, keyForCharacter(char32_t(k.character), m));
    if (c >= 0x40 && c <= 0x7E) return dropped(length);
    return keyResult(2, K::AltO, kModAlt);  // Alt-O, and the byte after it decodes anew
}

// One UTF-8 character at the start of pending.
Decoded decodeUtf8(std::string_view pending, bool timedOut) {
    const Utf8Step step = nextUtf8(pending);
    if (step.kind == Utf8Step::Kind::Incomplete) return timedOut ? dropped(step.length) : partial();
    if (step.kind == Utf8Step::Kind::Invalid) return dropped(step.length);
    const std::size_t length = step.length;
    const char32_t scalar = step.scalar;
    const int code = characterCode(scalar);
    if (code == 0) {
        InputItem item;
        item.kind = ItemKind::Unmappable;
        return complete(length, item);
    }
    return keyResult(length, code);
}

// A single byte below 0x80.
Decoded decodeByte(unsigned char b) {
    switch (b) {
        case 0x00:
            return keyResult(1, K::Space, kModShift | kModCtrl);  // Ctrl-Space
        case 0x03:
            return dropped(1);  // Ctrl-C never reaches the program as a key
        case 0x7F:
            return keyResult(1, K::Backspace);
        default:
            return keyResult(1, b);
    }
}

Decoded decodeEscape(std::string_view pending, bool timedOut, KeyDialect dialect);

// ESC followed by a whole sequence: that key with Alt (rxvt, and Alt-arrows in
// some keymaps). Anything else after the first ESC leaves it the Escape key.
Decoded decodeDoubleEscape(std::string_view pending, bool timedOut, KeyDialect dialect) {
    if (pending.size() < 3) return timedOut ? keyResult(1, K::Escape) : partial();
    if (pending[2] != '[' && pending[2] != 'O') return keyResult(1, K::Escape);
    const Decoded inner = decodeEscape(pending.substr(1), timedOut, dialect);
    if (inner.match != Match::Complete) return inner;
    if (inner.item.kind != ItemKind::Key) return keyResult(1, K::Escape);
    for (const BaseCodes& c : kBaseCodes) {
        const int code = inner.item.key.code;
        if (code == c.plain || code == c.shift || code == c.ctrl || code == c.alt)
            return keyResult(inner.length + 1, c.alt, inner.item.key.modifiers | kModAlt);
    }
    return keyResult(1, K::Escape);
}

// pending starts with ESC.
Decoded decodeEscape(std::string_view pending, bool timedOut, KeyDialect dialect) {
    if (pending.size() == 1) return timedOut ? keyResult(1, K::Escape) : partial();
    const auto next = static_cast<unsigned char>(pending[1]);
    switch (next) {
        case '[':
            return decodeCsi(pending, timedOut, dialect);
        case 'O':
            return decodeSs3(pending, timedOut);
        case 0x1B:
            return decodeDoubleEscape(pending, timedOut, dialect);
        case '\t':
            return keyResult(2, K::ShiftTab, kModShift);  // older console keymaps
        case '\r':
            return keyResult(2, K::AltReturn, kModAlt);
        case 0x7F:
        case 0x08:
            return keyResult(2, K::AltBackspace, kModAlt);
        default:
            break;
    }
    if (next >= 0x20 && next < 0x7F) {
        const KeyPress k = keyForCharacter(next, kModAlt);
        if (k.code != 0 && k.code != next) return keyResult(2, k);
    }
    return keyResult(1, K::Escape);
}

}  // namespace

KeyDialect keyDialectForTerm(std::string_view term) {
    if (term.starts_with("rxvt") || term == "linux" || term.starts_with("linux-"))
        return KeyDialect::Rxvt;
    return KeyDialect::Xterm;
}

KeyPress keyForCharacter(char32_t c, std::uint8_t m) {
    const bool alt = (m & kModAlt) != 0;
    const bool ctrl = (m & kModCtrl) != 0;
    const bool shift = (m & kModShift) != 0;
    if (c >= kKittyKeypadFirst && c < kKittyKeypadFirst + kKittyKeypadText.size())
        return keyForCharacter(char32_t(kKittyKeypadText[c - kKittyKeypadFirst]), m);
    if (c >= kKittyKeypadCursorFirst && c < kKittyKeypadCursorFirst + std::size(kKittyKeypadCursor))
        return baseKey(kKittyKeypadCursor[c - kKittyKeypadCursorFirst], m);
    switch (c) {
        case 27:
            return {alt ? int(K::AltEscape) : int(K::Escape), m};
        case '\r':
            return {ctrl ? int(K::CtrlReturn) : alt ? int(K::AltReturn) : int(K::Return), m};
        case '\t':
            return {shift ? int(K::ShiftTab) : int(K::Tab), m};
        case 8:
        case 127:
            return {alt ? int(K::AltBackspace) : int(K::Backspace), m};
        // Ctrl-Space stands for Shift-Space, which many terminals cannot send.
        case ' ':
            return {K::Space, static_cast<std::uint8_t>(ctrl ? m | kModShift : m)};
        default:
            break;
    }
    if (alt) {
        if (const int code = altCodeForCharacter(c)) return {code, m};
    }
    if (ctrl) {
        if (const int code = ctrlCodeForCharacter(c)) return {code, m};
    }
    if (isPrivateUse(c))
        return {0, m};  // kitty's other functional keys: lock, media, modifier keys
    if (shift && c >= 'a' && c <= 'z') c -= 'a' - 'A';
    return {characterCode(c), m};
}

Decoded decodeInput(std::string_view pending, bool timedOut, KeyDialect dialect) {
    if (pending.empty()) return {};
    const auto first = static_cast<unsigned char>(pending[0]);
    if (first == 0x1B) return decodeEscape(pending, timedOut, dialect);
    if (first >= 0x80) return decodeUtf8(pending, timedOut);
    return decodeByte(first);
}

}  // namespace tram::platform
