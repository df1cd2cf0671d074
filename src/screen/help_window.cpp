/*
 * Carries one help request from finding the file to hiding the window again. showHelp opens the
 * file and reads its tables, then runTopics alternates between showing a text, or an apology, and
 * offering the related names. Along this path an empty optional means quit, while an empty list of
 * names still leads to the choice. HelpSession holds what lasts for one request, helpWindow what
 * lasts between them. initHelp has to run first, since showHelp returns at once without a window.
 */
#include "screen/help_window.h"

#include <algorithm>
#include <vector>

#include "platform/disk_errors.h"
#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/button.h"
#include "screen/colour_roles.h"
#include "screen/events.h"
#include "screen/help_file.h"
#include "screen/help_topics.h"
#include "screen/list_box.h"
#include "screen/screen_output.h"

namespace tram::screen {

namespace keys = platform::key_codes;

HelpWindowState helpWindow;

// The window goes first, as the assignment would lose the pointer to it.
void resetHelpWindow() {
    if (helpWindow.window != nullptr) destroyWindow(helpWindow.window);
    helpWindow = {};
}
TRAM_REGISTER_RESET(90, resetHelpWindow);

namespace {

constexpr std::string_view kModule = "help";
constexpr std::string_view kNoAccess = "Cannot access help file";
constexpr int kRelatedColumns = 36;
constexpr int kRelatedListColumns = 32;

enum class Answer { GoOn, Quit };

// One F1: the open file, its tables, and what carries from topic to topic.
struct HelpSession {
    HelpByteSource& source;
    const HelpTables& tables;
    Window* window;
    RoleColours colours;
    std::string topic;  // the name shown in the frame, trimmed and upper case
    bool isContinued = false;
    // Toggled by "|" in the text and not cleared between pages or topics.
    bool isHighlighted = false;
};

// The names the related-topic list shows, read by its line drawer.
struct RelatedListState {
    const std::vector<std::string>* names = nullptr;
};
// Shared because the line drawer gets only the window and row numbers. It points at the names
// chooseRelated holds, so the list may be drawn only during that call.
RelatedListState relatedList;

void showForeground(HelpSession& s, bool isHighlighted) {
    setWindowColours(s.window, isHighlighted ? s.colours.highlighted : s.colours.normal,
                     s.colours.background);
}

// Help keys never open help again: inside help, F1 and Shift-F1 are ignored.
bool isHelpKey(int key) {
    return key == keys::F1 || key == keys::ShiftF1;
}

Answer pagePrompt(HelpSession& s, std::string_view prompt) {
    Window* w = s.window;
    // Title and prompt are written over the frame's top and bottom rows, so the frame is drawn
    // first.
    frameWindow(w, 'd', 0);
    swapWindowColours(w);
    printAt(w, 0, 2, " %s%s ", s.topic.c_str(), s.isContinued ? " (Continued)" : "");
    // Centres the prompt with its two spaces: the 49 characters of kHelpContinuePrompt give 35 -
    // (51 / 2 - 1) = column 11.
    const int column = 35 - ((static_cast<int>(prompt.size()) + 2) / 2 - 1);
    printAt(w, kHelpRows - 1, column, " %.*s ", static_cast<int>(prompt.size()), prompt.data());
    swapWindowColours(w);
    refreshWindow(w);
    pushEventMask();
    setEventMask(kEventKey | kEventLeftPress);
    int key = 0;
    do key = waitEvent();
    while (isHelpKey(key));
    waitForMouseRelease();
    popEventMask();
    // Any other event, a click included, means going on.
    return key == keys::Escape || key == keys::Quit ? Answer::Quit : Answer::GoOn;
}

void startPage(HelpSession& s) {
    clearWindow(s.window);
    // Row 0 and column 0 are left for the frame, which pagePrompt draws when the page ends.
    setCursor(s.window, 1, 1);
}

// Shows the text proper page by page. The related names when the user goes on
// past its "~", nothing when help ends here.
std::optional<std::vector<std::string>> showText(HelpSession& s, HelpTextReader& reader) {
    startPage(s);
    for (std::optional<std::uint8_t> c; (c = reader.next());) {
        if (*c == '\n') {
            setCursor(s.window, s.window->cursorRow + 1, 1);
        } else if (*c == '\f') {
            if (pagePrompt(s, kHelpContinuePrompt) == Answer::Quit) return std::nullopt;
            // Set only after the prompt, so the first page's title goes without the addition.
            s.isContinued = true;
            startPage(s);
        } else if (*c == '|') {
            // The bar itself is not shown: "a |b| c" highlights b alone.
            s.isHighlighted = !s.isHighlighted;
            showForeground(s, s.isHighlighted);
        } else if (*c == '~') {
            // Only the colours go back; the flag keeps its value, from which runTopics sets the
            // colours for the next topic.
            if (s.isHighlighted) showForeground(s, false);
            if (pagePrompt(s, kHelpRelatedPrompt) == Answer::Quit) return std::nullopt;
            return readRelatedNames(reader);
        } else {
            putChar(s.window, *c);
        }
    }
    // Without a "~" help ends whatever the answer.
    pagePrompt(s, kHelpContinuePrompt);
    return std::nullopt;
}

std::vector<std::string> apologise(HelpSession& s) {
    clearWindow(s.window);
    printAt(s.window, 2, 2, "%.*s", static_cast<int>(kHelpApology.size()), kHelpApology.data());
    pagePrompt(s, kHelpContinuePrompt);  // whatever the answer, the choice follows
    return {};
}

void drawRelated(Window* w, int firstRow, int rowCount, int top, int cursor) {
    const std::vector<std::string>& names = *relatedList.names;
    for (int r = firstRow; r < firstRow + rowCount; ++r) {
        setCursor(w, r, 0);
        clearToEndOfLine(w);
        // With top 3, row 2 shows name 5; rows past the last name stay blank.
        const int index = top + r;
        if (index >= static_cast<int>(names.size())) continue;
        if (index == cursor) swapWindowColours(w);
        setCursor(w, r, 0);
        writeRaw(w, names[static_cast<std::size_t>(index)]);
        if (index == cursor) {
            // Cleared in the swapped colours, so the cursor bar runs to the end of the line.
            clearToEndOfLine(w);
            swapWindowColours(w);
        }
    }
}

// The index of the name chosen, or nothing when cancelled.
std::optional<int> runRelatedList(ListBox& list) {
    for (;;) {
        int key = waitEvent();
        const int handled = listBoxKey(list, key);
        if (handled == 1) continue;
        // A result of -1 counts as Return and picks the name under the cursor.
        if (handled == -1) key = keys::Return;
        if (key == keys::Return) return list.cursor;
        if (key == keys::Escape || key == keys::Quit) return std::nullopt;
    }
}

std::optional<std::string> chooseRelated(HelpSession& s, std::vector<std::string> names) {
    names.emplace_back(kNoTopic);
    // No related names leave kNoTopic alone, which still gets 4 rows in a window of 9; fifteen
    // names give 16 rows in a window of 21.
    const int visible = std::max(static_cast<int>(names.size()), 4);
    Window* w = createWindow(visible + 5, kRelatedColumns, 1, 35);
    if (w == nullptr) {
        internalError("Out of window memory", kModule, 352);
        return std::nullopt;
    }
    setWindowColours(w, s.colours.normal, s.colours.background);
    clearWindow(w);
    // Set before the list box exists, since its drawer reads the names through this.
    relatedList.names = &names;
    ListBox list{kRelatedListColumns, static_cast<std::uint8_t>(visible), 0, drawRelated};
    if (!createListBox(list, w, 3, 2, s.colours.normal, s.colours.background, 0,
                       static_cast<int>(names.size()))) {
        destroyWindow(w);
        internalError("Out of window memory", kModule, 364);
        return std::nullopt;
    }
    printAt(w, 1, 1, "Pick a related topic:");
    frameWindow(w, 'd', 0);
    refreshWindow(w);
    pushEventMask();
    setEventMask(kEventKey | kEventLeftPress);
    const std::optional<int> chosen = runRelatedList(list);
    popEventMask();
    destroyListBox(list);
    destroyWindow(w);
    relatedList = {};
    if (!chosen) return std::nullopt;
    return names[static_cast<std::size_t>(*chosen)];
}

// Topic after topic until the user quits.
void runTopics(HelpSession& s, std::string topic) {
    for (;;) {
        // A chosen name comes from the file as written there, so each round folds it for the
        // search.
        s.topic = normalisedTopicName(topic);
        s.isContinued = false;
        std::optional<std::vector<std::string>> related;
        if (const std::optional<int> number = findHelpTopic(s.tables, s.topic)) {
            HelpTextReader reader(s.source, s.tables.topics[static_cast<std::size_t>(*number)]);
            related = showText(s, reader);
        } else {
            related = apologise(s);
        }
        if (!related) return;
        const std::optional<std::string> chosen = chooseRelated(s, std::move(*related));
        if (!chosen) return;
        topic = *chosen;
        if (s.isHighlighted) showForeground(s, true);
    }
}

// A disk error gets its own message first and is then cleared; the general message follows in both
// cases.
void reportNoAccess() {
    if (platform::diskError()) {
        reportError(platform::diskErrorText());
        platform::clearDiskError();
    }
    reportError(kNoAccess);
}

std::optional<std::filesystem::path> helpFilePath() {
    if (helpWindow.finder == nullptr) return std::filesystem::path(helpWindow.fileName);
    return helpWindow.finder(helpWindow.fileName);
}

// Changes one bit, so the kWindowNoCursor set by initHelp survives.
void showWindow(Window* w, bool isShown) {
    w->flags =
        static_cast<std::uint8_t>(isShown ? w->flags & ~kWindowHidden : w->flags | kWindowHidden);
}

}  // namespace

void initHelp(std::string_view fileName, HelpFileFinder finder) {
    if (!fileName.empty()) helpWindow.fileName = fileName;
    helpWindow.finder = finder;
    // A second call changes the name and the search but keeps the window.
    if (helpWindow.window != nullptr) return;
    // Centred: a screen of 80 columns gives 40 - 35 = column 5.
    helpWindow.window =
        createWindow(kHelpRows, kHelpColumns, 0, screenOutput.columns / 2 - kHelpColumns / 2);
    if (helpWindow.window == nullptr) fatalError("Not enough memory");
    helpWindow.window->flags = kWindowNoCursor | kWindowHidden;
}

void showHelp(std::string_view requested) {
    if (helpWindow.isRunning || helpWindow.window == nullptr) return;
    const std::string topic(requested);
    // An older disk error would otherwise be shown as the reason this file could not be read.
    platform::clearDiskError();
    const std::optional<std::filesystem::path> path = helpFilePath();
    if (!path) return reportNoAccess();
    FileHelpSource file(*path);
    std::optional<HelpTables> tables;
    if (file.isOpen()) tables = readHelpTables(file);
    if (!tables) return reportNoAccess();

    // Set only past the early returns; set sooner, a failed opening would block help from then on.
    helpWindow.isRunning = true;
    pushCursor();
    hideCursor();
    Window* w = helpWindow.window;
    showWindow(w, true);
    const RoleColours colours = roleColours(ColourUse::HelpWindow);
    setWindowColours(w, colours.normal, colours.background);
    clearWindow(w);
    HelpSession session{file, *tables, w, colours};
    runTopics(session, topic);
    platform::clearDiskError();  // a failed read inside a text only ended that text
    helpWindow.isRunning = false;
    // Hidden before the redraw, so that the redraw leaves the help window out.
    showWindow(w, false);
    redrawScreen();
    popCursor();
    showCursor();
}

}  // namespace tram::screen
