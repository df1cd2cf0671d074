// The help topic stack: every screen, dialog and field that has its own help
// names its topic while it is active, and F1 shows the topic on top. Modal
// screens push on entry and pop on every way out. Pushes beyond the ten kept
// entries are counted, so the matching pops stay balanced.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace tram::screen {

inline constexpr int kTopicStackEntries = 10;
inline constexpr std::size_t kTopicLength = 31;  // longer names are cut
inline constexpr std::string_view kNoTopic = "HELP USING HELP!";

// The topics screens push by a fixed name (menu items push "Title Item" instead,
// from the command table). Screens push these constants, and a test checks that
// the shipped help file has a text for each of them.
inline constexpr std::string_view kTopicSavingChanges = "SAVING CHANGES";
inline constexpr std::string_view kTopicTrackView = "TRACK VIEW";
inline constexpr std::string_view kTopicEventView = "EVENT VIEW";
inline constexpr std::string_view kTopicMeasureView = "MEASURE VIEW";
inline constexpr std::string_view kTopicNoteView = "NOTE VIEW";
inline constexpr std::string_view kTopicTimeStrings = "TIME STRINGS";
inline constexpr std::string_view kTopicMeterMap = "METER MAP";
inline constexpr std::string_view kTopicTempoMap = "TEMPO MAP";
inline constexpr std::string_view kTopicRegionMemory = "REGION MEMORY WINDOW";
inline constexpr std::string_view kTopicLibrarian = "SYSTEM EXCLUSIVE LIBRARIAN";
inline constexpr std::string_view kTopicNotepad = "NOTEPAD";
inline constexpr std::string_view kTopicTerminal = "TERMINAL KEYS";  // reached as a related topic

inline constexpr std::array<std::string_view, 13> kFixedHelpTopics{
    kNoTopic,        kTopicSavingChanges, kTopicTrackView, kTopicEventView, kTopicMeasureView,
    kTopicNoteView,  kTopicTimeStrings,   kTopicMeterMap,  kTopicTempoMap,  kTopicRegionMemory,
    kTopicLibrarian, kTopicNotepad,       kTopicTerminal,
};

struct HelpTopicState {
    std::array<std::string, kTopicStackEntries> topics{};
    int depth = 0;                                      // entries kept, 0-10
    int overflow = 0;                                   // pushes made while full, not kept
    void (*display)(std::string_view topic) = nullptr;  // the help window; none: beep
};

extern HelpTopicState helpTopics;
void resetHelpTopics();

// 1, or 0 with the internal error "Topic stack full" when ten names are kept.
int pushHelpTopic(std::string_view name);
// 1, or 0 when nothing is stacked.
int popHelpTopic();
// A copy of the top name, or "HELP USING HELP!" when the stack is empty.
std::string currentHelpTopic();

// What F1 reaches: the installed help display with the current topic, or a
// beep while there is none.
void setHelpDisplay(void (*display)(std::string_view topic));
void showHelpForCurrentTopic();

// Pushes a topic for the lifetime of a scope, so every way out pops it.
class ScopedHelpTopic {
  public:
    explicit ScopedHelpTopic(std::string_view name) { pushHelpTopic(name); }
    ~ScopedHelpTopic() { popHelpTopic(); }
    ScopedHelpTopic(const ScopedHelpTopic&) = delete;
    ScopedHelpTopic& operator=(const ScopedHelpTopic&) = delete;
};

}  // namespace tram::screen
