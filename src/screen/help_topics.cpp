/*
 * Keeps the stack of help topic names and passes the top one to an installed display function.
 * Pushes and pops must pair up; those made while the stack is full are only counted.
 */
#include "screen/help_topics.h"

#include "platform/error_report.h"
#include "platform/state_reset.h"
#include "screen/sound.h"

namespace tram::screen {

namespace {
constexpr std::string_view kModule = "help";
}

HelpTopicState helpTopics;

void resetHelpTopics() {
    helpTopics = {};
}
TRAM_REGISTER_RESET(100, resetHelpTopics);

int pushHelpTopic(std::string_view name) {
    if (helpTopics.depth >= kTopicStackEntries) {
        ++helpTopics.overflow;
        checkInvariant(false, "Topic stack full", kModule);
        return 0;
    }
    helpTopics.topics[helpTopics.depth++] = std::string(name.substr(0, kTopicLength));
    return 1;
}

int popHelpTopic() {
    // Uncounted pushes were the latest, so they are popped first: after 12 pushes, two pops only
    // lower overflow and the third removes the tenth name.
    if (helpTopics.overflow > 0) {
        --helpTopics.overflow;
        return 1;
    }
    if (helpTopics.depth == 0) return 0;
    helpTopics.topics[--helpTopics.depth].clear();
    return 1;
}

std::string currentHelpTopic() {
    if (helpTopics.depth == 0) return std::string(kNoTopic);
    return helpTopics.topics[helpTopics.depth - 1];
}

void setHelpDisplay(void (*display)(std::string_view topic)) {
    // resetHelpTopics drops this pointer too, so the display must be installed again after a
    // reset.
    helpTopics.display = display;
}

void showHelpForCurrentTopic() {
    if (helpTopics.display == nullptr) {
        beep();
        return;
    }
    helpTopics.display(currentHelpTopic());
}

}  // namespace tram::screen
