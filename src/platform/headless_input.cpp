/*
 * Plays a prepared script as the program's input, so a loop that alternates collect and wait runs
 * without a terminal or real time. The script functions append steps to the queue in the shared
 * headlessInput; the source object has no state of its own, so resetting that one structure clears
 * script, clock and counters together. Input steps leave the queue in collect, idle steps in wait.
 */
#include "platform/headless_input.h"

#include "platform/input_wait.h"
#include "platform/state_reset.h"

namespace tram::platform {

HeadlessInputState headlessInput;

void resetHeadlessInput() {
    headlessInput = {};
}
TRAM_REGISTER_RESET(1000, resetHeadlessInput);

namespace {

class HeadlessSource final : public InputSource {
  public:
    void collect(std::vector<SourceItem>& out) override {
        auto& script = headlessInput.script;
        while (!script.empty() && script.front().kind == ScriptStep::Kind::Input) {
            out.push_back(script.front().item);
            script.pop_front();
        }
        // hasRunDry limits this Quit to one per reset, even if more steps are scripted and run out
        // later.
        if (script.empty() && headlessInput.dryWaits >= kDryWaitLimit && !headlessInput.hasRunDry) {
            headlessInput.hasRunDry = true;
            out.push_back({SourceItem::Kind::Quit, {}, {}});
        }
    }

    void wait(int timeoutMs) override {
        ++headlessInput.waits;
        // Wake descriptors are real even in tests (a virtual interface may signal one).
        waitForInput(-1, 0);
        auto& script = headlessInput.script;
        if (!script.empty() && script.front().kind == ScriptStep::Kind::Input) return;
        // A zero timeout is only a look: it uses up no idle tick. Other timeouts, whatever their
        // length, cost exactly one.
        if (timeoutMs == 0) return;
        ++headlessInput.clock;
        if (script.empty()) {
            ++headlessInput.dryWaits;
            return;
        }
        // An idle step of 3 counts 2, 1, 0 over three waits and leaves on the third, so the next
        // collect reaches the input behind it.
        if (--script.front().idleTicks <= 0) script.pop_front();
    }

    Ticks ticks() override { return headlessInput.clock; }
    bool hasMouse() override { return headlessInput.hasMouse; }
};

HeadlessSource source;

void push(const SourceItem& item) {
    headlessInput.script.push_back({ScriptStep::Kind::Input, item, 0});
}

void pushMouse(MouseAction action, int button, int row, int column, std::uint8_t modifiers) {
    SourceItem item{SourceItem::Kind::Mouse, {}, {action, button, row, column, modifiers}};
    push(item);
}

}  // namespace

InputSource& headlessInputSource() {
    return source;
}

void scriptKey(int code, std::uint8_t modifiers) {
    push({SourceItem::Kind::Key, {code, modifiers}, {}});
}

void scriptKeys(std::string_view text) {
    // Through unsigned char, byte 0x82 becomes code 130 rather than a negative one where char is
    // signed.
    for (char c : text) scriptKey(static_cast<unsigned char>(c));
}

void scriptMousePress(int row, int column, int button, std::uint8_t modifiers) {
    pushMouse(MouseAction::Press, button, row, column, modifiers);
    // Changes while scripting, not at delivery, so each later move is queued with the button held
    // at its place in the script.
    headlessInput.heldButton = button;
}

void scriptMouseRelease(int row, int column, int button) {
    pushMouse(MouseAction::Release, button, row, column, 0);
    headlessInput.heldButton = -1;
}

void scriptMouseMove(int row, int column) {
    pushMouse(MouseAction::Motion, headlessInput.heldButton, row, column, 0);
}

void scriptClick(int row, int column, int button) {
    scriptMousePress(row, column, button);
    scriptMouseRelease(row, column, button);
}

void scriptDoubleClick(int row, int column, int button) {
    scriptClick(row, column, button);
    scriptIdle(1);
    scriptClick(row, column, button);
}

void scriptIdle(int ticks) {
    // A step of 0 would still cost a whole tick, since wait advances the clock before it tests the
    // count.
    if (ticks > 0) headlessInput.script.push_back({ScriptStep::Kind::Idle, {}, ticks});
}

void scriptQuit() {
    push({SourceItem::Kind::Quit, {}, {}});
}

void scriptPaste(std::string_view text) {
    push({SourceItem::Kind::Paste, {}, {}, std::string(text)});
}

void advanceTicks(Ticks ticks) {
    headlessInput.clock += ticks;
}

}  // namespace tram::platform
