/*
 * Takes the user from a macro list through its questions to the sending of its requests.
 * runDumpRequest gets everything it needs before the first byte goes out, so a cancel in the list
 * or at a question sends nothing. Each request is then followed by a wait that shows the running
 * byte count and ends on a key. The list reports its choice through a file-level variable, since
 * its key handler can only return whether to stay or leave.
 */
#include "views/dump_request_dialog.h"

#include <cstdint>
#include <optional>
#include <string>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_mask.h"
#include "platform/key_codes.h"
#include "screen/button.h"
#include "screen/help_topics.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "screen/screen_output.h"
#include "sysx/dump_macros.h"
#include "sysx/sysex_receive.h"
#include "views/list_window.h"

namespace tram::views {

namespace keys = platform::key_codes;

namespace {

constexpr std::string_view kModule = "sysxreq";
constexpr int kListWidth = 41;
// The list has no topic of its own: F1 keeps showing the librarian's.
constexpr std::string_view kLibrarianTopic = screen::kTopicLibrarian;

// The defaults stand for a question the macro does not ask, so fillRequest gets a value for both
// either way.
struct Answers {
    int channel = 1;  // as typed, 1-32
    int patch = 0;
};

// Row r of the window shows macro top + r. Rows past the last macro are still drawn, with empty
// text, so nothing old stays in them.
void drawMacroRows(screen::Window* window, int firstRow, int rowCount, int top, int cursor) {
    const auto& macros = sysx::dumpMacros.macros;
    for (int r = firstRow; r < firstRow + rowCount; ++r) {
        const int index = top + r;
        std::string line;
        if (index < static_cast<int>(macros.size()))
            line = macros[static_cast<std::size_t>(index)].name.substr(0, kListWidth);
        drawListRow(window, r, line, index == cursor);
    }
}

int chosenMacro = -1;  // set by the list's handler while it runs

// Return and Escape both close the list; only Return records the cursor, so an untouched -1
// afterwards means cancelled.
ListKeyOutcome macroKey(ListWindow& w, int key) {
    if (key == keys::Return) {
        chosenMacro = w.list.cursor;
        return ListKeyOutcome::Leave;
    }
    if (key == keys::Escape) return ListKeyOutcome::Leave;
    return ListKeyOutcome::Stay;
}

std::optional<int> chooseMacro() {
    const int count = static_cast<int>(sysx::dumpMacros.macros.size());
    const ListWindowLayout layout{"\xB5Select Dump Request Macro\xC6",
                                  22,
                                  47,
                                  screen::screenOutput.rows / 2 - 11,
                                  screen::screenOutput.columns / 2 - 11,
                                  "",
                                  2,
                                  2,
                                  kListWidth,
                                  16,
                                  kLibrarianTopic,
                                  kModule,
                                  __LINE__,
                                  "Out of window memory",
                                  keys::Return};
    // Cleared before each run, or Escape would hand back the choice of an earlier run.
    chosenMacro = -1;
    if (!runListWindow(layout, {}, drawMacroRows, count, 0, macroKey, nullptr)) return {};
    // The upper bound also covers an empty macro table, where Return with the cursor at 0 would
    // otherwise choose a macro that does not exist.
    if (chosenMacro < 0 || chosenMacro >= count) return {};
    return chosenMacro;
}

// Each question is asked only when the macro has a place for its answer.
std::optional<Answers> askAnswers(const sysx::DumpMacro& macro) {
    Answers answers;
    std::int16_t value = 1;
    if (sysx::needsChannel(macro)) {
        if (screen::promptNumber(value, "Channel/unit number:", 1, 32) != screen::kDialogAccepted)
            return {};
        answers.channel = value;
    }
    // Set back to 0 so that a channel answer, say 5, is not carried into the patch question.
    value = 0;
    if (sysx::needsPatch(macro)) {
        if (screen::promptNumber(value, "Patch number:", 0, 127) != screen::kDialogAccepted)
            return {};
        answers.patch = value;
    }
    return answers;
}

// Shows the count every tick, sleeping in the input wait, until a key is waiting; then
// takes the key.
void countUntilKey(const char* format) {
    while (screen::keyWaiting() == 0) {
        screen::showMessage(format, static_cast<unsigned>(sysx::sysexBytesReceived()));
        screen::waitOneTick();
    }
    screen::waitForMouseRelease();
    // Taking the key matters when several requests follow: left in the queue, it would end the
    // next request's wait at once.
    screen::readKey();
}

// The guard lives until the function returns, so it spans both the system-message command and the
// data bytes. When the command is refused, no data byte is written.
void sendRequest(const std::vector<std::uint8_t>& request) {
    mpu::MpuMaskGuard mask;
    if (!mpu::mpuSendSystemMessage()) return;
    for (std::uint8_t b : request) mpu::mpuWriteData(b);
}

}  // namespace

bool runDumpRequest() {
    const std::optional<int> chosen = chooseMacro();
    if (!chosen) return false;
    // A copy, so the macro in use does not depend on the table while the questions and waits run.
    const sysx::DumpMacro macro = sysx::dumpMacros.macros[static_cast<std::size_t>(*chosen)];
    const std::optional<Answers> answers = askAnswers(macro);
    if (!answers) return false;
    // An empty request means there is nothing to send: the user starts the dump at the instrument,
    // and the channel, patch and counter play no part.
    if (macro.request.empty()) {
        screen::showMessage("Initiate dump on synthesizer panel.  Press a key when done.");
        // Gives the first message a tick on screen, since countUntilKey writes over it as soon as
        // it starts.
        screen::waitOneTick();
        countUntilKey("Initiate dump; press a key when done.  %u bytes received.");
    } else {
        // One key per request: the next request goes out only once its dump is in, so no
        // dump of the range arrives after the receive has closed.
        for (int counter = macro.from; counter <= macro.thru; ++counter) {
            // Both ends of the range are included: from 1 thru 3 sends three requests and waits
            // for three keys. A range with from above thru sends none.
            sendRequest(
                sysx::fillRequest(macro.request, answers->channel, answers->patch, counter));
            countUntilKey("WAITING: %u bytes received.  Press a key when done.");
        }
    }
    screen::clearMessageLine();
    // True means only that the user did not cancel; the byte count may still be 0.
    return true;
}

}  // namespace tram::views
