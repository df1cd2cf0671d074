// The help window: F1 shows the text of a topic from the help file, page by
// page in a 20 x 70 window, then offers its related topics, until the user
// quits with Escape. Modal and not re-entrant. The window is made once at
// start-up and stays hidden between uses; the file is found and opened anew at
// every F1, since the directory or the file itself may have changed meanwhile.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "screen/window.h"

namespace tram::screen {

inline constexpr std::string_view kHelpFileName = "TRAMBELO.HLP";
inline constexpr int kHelpRows = 20;
inline constexpr int kHelpColumns = 70;
inline constexpr std::string_view kHelpContinuePrompt =
    "Press a key to continue, or <Escape> to quit help";
inline constexpr std::string_view kHelpRelatedPrompt =
    "Press a key to see related topics, or <Escape> to quit";
inline constexpr std::string_view kHelpApology = "Sorry, no help is available on that topic.";

// The support-file search of the application: the path of a named file, or nothing.
using HelpFileFinder = std::optional<std::filesystem::path> (*)(std::string_view name);

struct HelpWindowState {
    Window* window = nullptr;             // hidden while help is not shown
    std::string fileName{kHelpFileName};  // the name looked for
    HelpFileFinder finder = nullptr;      // none: the name is used as it stands
    bool isRunning = false;
};

extern HelpWindowState helpWindow;
void resetHelpWindow();  // destroys the window, then helpWindow = {}

// Makes the hidden help window and remembers the file name (an empty name
// keeps the one set before) and the search. Failing to make the window is the
// fatal "Not enough memory".
void initHelp(std::string_view fileName, HelpFileFinder finder);
// The F1 action for a topic (a copy of it is taken; choosing a related topic
// changes only that copy). Does nothing while help is already showing.
void showHelp(std::string_view topic);

}  // namespace tram::screen
