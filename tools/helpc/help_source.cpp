/*
 * Turns help sources into topics, one line at a time. parseHelpSource converts each line to code
 * page 437 and passes it to takeLine, which picks a handler by the line's prefix and the parser's
 * place. Lines of the open topic gather in Parser::pages until the next topic's header or the end
 * of the file makes finishTopic check and store them. A fault is recorded and reading goes on, so
 * callers must look at the diagnostics before using the topics. checkHelpTopics belongs after the
 * last file, because a related topic may be defined in a later one.
 */
#include "help_source.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/cp437.h"

namespace tram::helpc {

void Diagnostics::add(std::string_view file, int line, std::string_view message) {
    messages.push_back(std::string(file) + ":" + std::to_string(line) + ": " +
                       std::string(message));
}

namespace {

// Names lasts only while header lines follow one another. Even a blank line moves on to Text, so a
// later "@ NAME" then starts a new topic.
enum class Place { BeforeTopics, Names, Text, Related };

struct Parser {
    std::string_view file;
    std::vector<SourceTopic>& topics;
    Diagnostics& diagnostics;
    Place place = Place::BeforeTopics;
    int headerLine = 0;
    bool hasTilde = false;
    // Kept here until the topic closes because finishTopic reports by line number, which
    // SourceTopic::pages drops.
    std::vector<std::vector<SourceLine>> pages;

    void fault(int line, std::string_view message) { diagnostics.add(file, line, message); }
};

// The line in code page 437, or nothing after reporting its first bad character.
std::optional<std::string> toCodePage(Parser& p, std::string_view text, int line) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const platform::Utf8Step step = platform::nextUtf8(text.substr(at));
        if (step.kind != platform::Utf8Step::Kind::Character) {
            p.fault(line, "malformed UTF-8");
            return std::nullopt;
        }
        const char32_t scalar = step.scalar;
        if (scalar == U'\t') {
            p.fault(line, "tab character (use spaces)");
            return std::nullopt;
        }
        if (scalar < 0x20 || scalar == 0x7F) {
            p.fault(line, "control character");
            return std::nullopt;
        }
        const std::optional<std::uint8_t> cp = platform::unicodeToCp437(scalar);
        // A mapped byte below 0x20 is refused too, since CR, LF and form feed give the written
        // text its structure.
        if (!cp || *cp < 0x20) {
            p.fault(line, "character with no code page 437 form");
            return std::nullopt;
        }
        out += static_cast<char>(*cp);
        at += step.length;
    }
    return out;
}

// The size is in code page 437 bytes, and the lower case test covers a to z alone. A faulty name
// is reported but still stored by takeHeader.
void checkName(Parser& p, std::string_view name, int line) {
    if (name.empty()) p.fault(line, "empty topic name");
    if (name.size() > kMaxNameBytes) p.fault(line, "topic name longer than 31 bytes");
    if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        p.fault(line, "topic name in lower case");
    if (name.find('~') != std::string_view::npos) p.fault(line, "'~' in a topic name");
    if (!name.empty() && (name.front() == ' ' || name.back() == ' '))
        p.fault(line, "leading or trailing blank in a topic name");
}

void trimTrailingBlankLines(std::vector<SourceLine>& page) {
    while (!page.empty() && page.back().text.find_first_not_of(' ') == std::string::npos)
        page.pop_back();
}

// Closes the topic being read: its pages, its highlights and its one "~".
void finishTopic(Parser& p) {
    // topics may already hold another file's topics, so back() is this parser's own only once a
    // header has been read.
    if (p.place == Place::BeforeTopics) return;
    SourceTopic& topic = p.topics.back();
    for (auto& page : p.pages) trimTrailingBlankLines(page);
    // A break with nothing after it would show an empty page before the related topics.
    while (p.pages.size() > 1 && p.pages.back().empty()) p.pages.pop_back();
    int bars = 0;
    for (const auto& page : p.pages) {
        // Counted after trimming, so blank lines at the end of a page are free. Index 18 is the
        // 19th line, the first one too many.
        if (static_cast<int>(page.size()) > kMaxPageLines)
            p.fault(page[kMaxPageLines].line, "page longer than 18 lines");
        for (const SourceLine& l : page)
            bars += static_cast<int>(std::count(l.text.begin(), l.text.end(), '|'));
        topic.pages.emplace_back();
        for (const SourceLine& l : page) topic.pages.back().push_back(l.text);
    }
    // Counted over the whole topic, so a highlight may run across lines and pages.
    if (bars % 2 != 0) p.fault(p.headerLine, "odd number of '|' in the topic");
    if (!p.hasTilde) p.fault(p.headerLine, "topic has no '~' line");
    p.pages.clear();
    p.hasTilde = false;
}

void takeHeader(Parser& p, std::string_view name, int line) {
    checkName(p, name, line);
    // A header right after another adds a name to the open topic. Otherwise finishTopic has to run
    // before push_back, because it works on topics.back().
    if (p.place != Place::Names) {
        finishTopic(p);
        p.topics.push_back({std::string(p.file)});
        p.pages.emplace_back();
        p.headerLine = line;
        p.place = Place::Names;
    }
    p.topics.back().names.push_back({std::string(name), line});
}

void takeRelated(Parser& p, const std::string& name, int line) {
    SourceTopic& topic = p.topics.back();
    if (name == kHelpOnHelp)
        p.fault(line, "\"HELP USING HELP!\" is always offered; do not list it");
    // Equality reports once, at the 16th name; the list still grows, so later names add no further
    // fault.
    if (static_cast<int>(topic.related.size()) == kMaxRelated)
        p.fault(line, "more than 15 related topics");
    topic.related.push_back({name, line});
}

void takeText(Parser& p, const std::string& text, int line) {
    // One byte is one column here, and bars take none: "|F1| help" has 9 bytes but 7 columns.
    const auto columns =
        text.size() - static_cast<std::size_t>(std::count(text.begin(), text.end(), '|'));
    if (columns > static_cast<std::size_t>(kMaxLineColumns))
        p.fault(line, "line longer than 68 columns");
    if (text.find('~') != std::string::npos)
        p.fault(line, "'~' in the text (only a line of its own ends the text)");
    p.pages.back().push_back({text, line});
    p.place = Place::Text;
}

void takeLine(Parser& p, const std::string& text, int line) {
    const bool isBlank = text.find_first_not_of(' ') == std::string::npos;
    // Tested first, so a comment leaves the place alone and may stand between two header lines
    // without splitting the topic.
    if (text.rfind("@#", 0) == 0) return;
    if (text.rfind("@ ", 0) == 0) return takeHeader(p, std::string_view(text).substr(2), line);
    if (p.place == Place::BeforeTopics) {
        if (!isBlank) p.fault(line, "text before the first \"@ NAME\" line");
        return;
    }
    if (text == "@page") {
        if (p.place == Place::Related) return p.fault(line, "page break after the '~' line");
        p.pages.emplace_back();
        p.place = Place::Text;
        return;
    }
    if (!text.empty() && text.front() == '@') return p.fault(line, "unknown '@' line");
    if (text == "~") {
        if (p.hasTilde) return p.fault(line, "second '~' line in the topic");
        p.hasTilde = true;
        p.place = Place::Related;
        return;
    }
    if (p.place != Place::Related) return takeText(p, text, line);
    // Blank lines between related names are skipped, but blanks around a name are kept and count
    // when checkHelpTopics compares.
    if (!isBlank) takeRelated(p, text, line);
}

}  // namespace

void parseHelpSource(std::string_view file, std::string_view text, std::vector<SourceTopic>& topics,
                     Diagnostics& diagnostics) {
    Parser p{file, topics, diagnostics};
    int line = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(at, end - at);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        at = end + 1;
        ++line;
        // A line that fails conversion is dropped whole, but it has already been counted, so later
        // line numbers stay right.
        if (const std::optional<std::string> converted = toCodePage(p, raw, line))
            takeLine(p, *converted, line);
    }
    finishTopic(p);
}

void checkHelpTopics(const std::vector<SourceTopic>& topics, Diagnostics& diagnostics) {
    std::map<std::string, std::string> defined;  // name -> "file:line" of its definition
    for (const SourceTopic& topic : topics) {
        for (const SourceLine& name : topic.names) {
            const std::string where = topic.file + ":" + std::to_string(name.line);
            // emplace keeps the first definition, so each later duplicate is reported against that
            // one.
            const auto [it, isNew] = defined.emplace(name.text, where);
            if (!isNew)
                diagnostics.add(topic.file, name.line, "duplicate name, first at " + it->second);
        }
    }
    for (const SourceTopic& topic : topics)
        for (const SourceLine& related : topic.related)
            if (related.text != kHelpOnHelp && defined.count(related.text) == 0)
                diagnostics.add(topic.file, related.line,
                                "related topic \"" + related.text + "\" is not defined");
}

}  // namespace tram::helpc
