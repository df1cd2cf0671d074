// The help compiler's reading side: help sources (UTF-8 text, one or more
// topics per file) become topics in code page 437, and every rule the help
// window relies on is checked, each fault reported as "file:line: message".
//
// Source format, line by line:
//   @ NAME        starts a topic; further "@ NAME" lines right after it give it more names
//   @page         ends a page (at most 18 lines each, of at most 68 columns)
//   @# ...        a comment, ignored
//   ~             ends the text; the related topic names follow, one per line
// Any other line is text. "|" switches the highlight on and off and takes no column.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tram::helpc {

inline constexpr std::size_t kMaxNameBytes = 31;
inline constexpr int kMaxPageLines = 18;
inline constexpr int kMaxLineColumns = 68;
inline constexpr int kMaxRelated = 15;
inline constexpr std::string_view kHelpOnHelp = "HELP USING HELP!";

struct SourceLine {
    std::string text;  // code page 437
    int line = 0;      // in its source file, from 1
};

struct SourceTopic {
    std::string file;
    std::vector<SourceLine> names;
    std::vector<std::vector<std::string>> pages;  // lines in code page 437, "|" kept
    std::vector<SourceLine> related;
};

struct Diagnostics {
    std::vector<std::string> messages;  // "file:line: message"
    void add(std::string_view file, int line, std::string_view message);
};

// Appends the topics of one source file; faults go to diagnostics.
void parseHelpSource(std::string_view file, std::string_view text, std::vector<SourceTopic>& topics,
                     Diagnostics& diagnostics);
// The rules across files: no name twice, every related name defined.
void checkHelpTopics(const std::vector<SourceTopic>& topics, Diagnostics& diagnostics);

}  // namespace tram::helpc
