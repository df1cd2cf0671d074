/*
 * Turns the text of a macro file into request messages, keeps them in a table behind a fixed first
 * entry, and fills a request's placeholder bytes when it is to be sent. The text is cut into
 * lines, and a LineReader walks a line once, left to right, through name, optional range and hex
 * bytes. The first bad line ends the parse with its number and no macros. Parsing leaves the
 * shared table alone; installDumpMacros puts the parsed list there. The FC check made while
 * parsing lets fillRequest take the two bytes after an FC without running into the closing F7.
 */
#include "sysx/dump_macros.h"

#include <algorithm>
#include <optional>

#include "platform/cp437.h"
#include "platform/state_reset.h"

namespace tram::sysx {

DumpMacrosState dumpMacros;

void resetDumpMacros() {
    // The member initializer of DumpMacrosState puts the panel entry back, so the table is not
    // left empty.
    dumpMacros = {};
}
TRAM_REGISTER_RESET(300, resetDumpMacros);

namespace {

constexpr std::uint8_t kExclusive = 0xF0;
constexpr std::uint8_t kEndOfExclusive = 0xF7;
constexpr std::uint8_t kEndOfFile = 0x1A;

// Reads one line from the front of the file's text; nothing when it breaks a rule.
class LineReader {
  public:
    explicit LineReader(std::string_view line) : line_(line) {}

    bool atEnd() const { return at_ >= line_.size(); }
    // The zero given at the end matches neither quote nor slash, so take fails there without an
    // end test of its own.
    char peek() const { return atEnd() ? '\0' : line_[at_]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    // True when at least one blank was skipped.
    bool skipBlanks() {
        const std::size_t start = at_;
        while (!atEnd() && isBlank(line_[at_])) ++at_;
        return at_ > start;
    }
    // There is no escape for a quote inside the name, and "" gives an empty name. On failure the
    // opening quote may already be consumed; the caller then rejects the whole line.
    std::optional<std::string_view> quoted() {
        if (!take('"')) return std::nullopt;
        const std::size_t close = line_.find('"', at_);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view text = line_.substr(at_, close - at_);
        at_ = close + 1;
        return text;
    }
    // Digits only; the value is bounded while it is read, so no length of digits wraps it.
    std::optional<int> decimal() {
        const std::size_t start = at_;
        int value = 0;
        while (!atEnd() && line_[at_] >= '0' && line_[at_] <= '9') {
            // Once past the limit the value sticks at 128: for 9999 it goes 9, 99, 128, 128, and
            // the test below refuses it.
            value = std::min(value * 10 + (line_[at_] - '0'), kLargestCounter + 1);
            ++at_;
        }
        if (at_ == start || value > kLargestCounter) return std::nullopt;
        return value;
    }
    std::string_view word() {
        const std::size_t start = at_;
        while (!atEnd() && !isBlank(line_[at_])) ++at_;
        return line_.substr(start, at_ - start);
    }
    // The line feed is not listed because the text has already been cut at line feeds.
    static bool isBlank(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    }

  private:
    std::string_view line_;
    std::size_t at_ = 0;
};

std::optional<std::uint8_t> hexByte(std::string_view word) {
    if (word.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : word) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        // The value sticks at 0x100 once it is too large: "1F0" goes 1, 1F, 100 and is refused.
        // Leading zeros do no harm, so "0F0" reads as F0.
        value = std::min(value * 16 + digit, 0x100u);
    }
    if (value > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// "/from thru/", the slash already seen.
bool readRange(LineReader& in, DumpMacro& macro) {
    in.skipBlanks();
    std::optional<int> from = in.decimal();
    if (!from || !in.skipBlanks()) return false;
    std::optional<int> thru = in.decimal();
    in.skipBlanks();
    // A blank before the closing slash is optional and equal ends are allowed: "/5 5/" is one
    // request. The macro is written only after all tests pass, so a refused range leaves it at 0
    // to 0.
    if (!thru || !in.take('/') || *thru < *from) return false;
    macro.from = *from;
    macro.thru = *thru;
    return true;
}

// Every FC needs two bytes of its own before the final F7, neither of them FC or F7.
bool hasWholeOrPairs(const std::vector<std::uint8_t>& request) {
    const std::size_t last = request.size() - 1;
    for (std::size_t i = 0; i < last; ++i) {
        if (request[i] != kOrNextTwo) continue;
        // The pair must end before the final F7. F0 FC FD FE F7 passes, as i + 2 is 3 and last is
        // 4; F0 FC FD F7 fails, as both are 3.
        if (i + 2 >= last) return false;
        for (std::size_t k = i + 1; k <= i + 2; ++k)
            if (request[k] == kOrNextTwo || request[k] == kEndOfExclusive) return false;
    }
    return true;
}

// Appends to the macro's request, so the macro must come in with an empty one.
bool readRequest(LineReader& in, DumpMacro& macro) {
    for (in.skipBlanks(); !in.atEnd(); in.skipBlanks()) {
        std::optional<std::uint8_t> byte = hexByte(in.word());
        if (!byte) return false;
        macro.request.push_back(*byte);
    }
    const auto& r = macro.request;
    // The empty test must stay first: front and back need a byte, and hasWholeOrPairs subtracts
    // one from the size. An F7 in the middle is accepted here, and fillRequest then stops at it.
    return !r.empty() && r.front() == kExclusive && r.back() == kEndOfExclusive &&
           hasWholeOrPairs(r);
}

enum class LineKind { Skip, Macro, Bad };

LineKind parseLine(std::string_view line, DumpMacro& macro) {
    // The limit counts bytes of the file, before the name is converted, and it holds for comment
    // lines too.
    if (line.size() > kMacroLineLimit) return LineKind::Bad;
    LineReader in(line);
    in.skipBlanks();
    if (in.atEnd() || in.peek() == ';') return LineKind::Skip;
    std::optional<std::string_view> name = in.quoted();
    if (!name) return LineKind::Bad;
    macro.name = platform::utf8ToCp437(*name);
    in.skipBlanks();
    // A range is tried only right after the name. Without a slash the counter range stays 0 to 0
    // and the hex bytes follow directly.
    if (in.take('/') && !readRange(in, macro)) return LineKind::Bad;
    return readRequest(in, macro) ? LineKind::Macro : LineKind::Bad;
}

}  // namespace

Result<std::vector<DumpMacro>> parseDumpMacros(std::span<const std::uint8_t> file) {
    std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    // Without an end mark, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find(static_cast<char>(kEndOfFile)));
    std::vector<DumpMacro> macros;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Just one CR is dropped, and only before a line feed. A CR left on an unfinished last
        // line is skipped as a blank.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Comments and empty lines are counted too, so the number in the error matches the line's
        // place in the file.
        ++lineNumber;
        // A fresh macro for each line keeps bytes of one line out of the next.
        DumpMacro macro;
        const LineKind kind = parseLine(line, macro);
        if (kind == LineKind::Bad)
            return Error{kMacroSyntaxError, "line " + std::to_string(lineNumber)};
        if (kind == LineKind::Macro) macros.push_back(std::move(macro));
    }
    return macros;
}

void installDumpMacros(std::vector<DumpMacro> macros) {
    resetDumpMacros();
    // Added behind the panel entry, so the first macro of the file becomes entry 1.
    for (DumpMacro& m : macros) dumpMacros.macros.push_back(std::move(m));
}

// An FD inside an FC pair counts as well, since fillRequest replaces it there too.
bool needsChannel(const DumpMacro& macro) {
    return std::find(macro.request.begin(), macro.request.end(), kChannelByte) !=
           macro.request.end();
}

bool needsPatch(const DumpMacro& macro) {
    return std::find(macro.request.begin(), macro.request.end(), kPatchByte) != macro.request.end();
}

std::vector<std::uint8_t> fillRequest(std::span<const std::uint8_t> request, int channel, int patch,
                                      int counter) {
    auto valueOf = [&](std::uint8_t b) -> std::uint8_t {
        switch (b) {
            case kChannelByte:
                // Typed channel 16 goes out as 0F. The mask keeps the result a data byte, below
                // 0x80.
                return static_cast<std::uint8_t>((channel - 1) & 0x7F);
            case kPatchByte:
                return static_cast<std::uint8_t>(patch & 0x7F);
            case kCounterByte:
                return static_cast<std::uint8_t>(counter & 0x7F);
            default:
                return b;
        }
    };
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < request.size(); ++i) {
        const std::uint8_t b = request[i];
        if (b == kOrNextTwo) {
            if (i + 2 >= request.size()) break;
            // With channel 3, FC 40 FD becomes 40 OR 02, which is 42. The pair is replaced before
            // the OR, so the placeholders may stand on either side.
            out.push_back(static_cast<std::uint8_t>(
                (valueOf(request[i + 1]) | valueOf(request[i + 2])) & 0x7F));
            // Together with the loop's own step this passes the FC and its pair.
            i += 2;
            continue;
        }
        out.push_back(valueOf(b));
        if (b == kEndOfExclusive) break;
    }
    return out;
}

}  // namespace tram::sysx
