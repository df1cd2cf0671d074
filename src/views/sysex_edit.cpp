/*
 * Lets the user edit a bank's bytes as text. textBlockFor writes the text to a heap block, the
 * notepad edits that block, and keepEdit parses it and stores the result. editBankAsText holds the
 * block throughout and repeats the round until the changes are declined or keepEdit returns Done.
 * The bank itself is untouched until the whole text has parsed and its bytes prove different.
 */
#include "views/sysex_edit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/error_report.h"
#include "screen/message.h"
#include "screen/notepad.h"
#include "screen/screen_output.h"
#include "store/heapmem.h"
#include "sysx/sysex_text.h"
#include "sysx/sysx_banks.h"

namespace tram::views {

namespace {

constexpr const char* kBackToFix = "Press a key to return to notepad and fix it.";
constexpr const char* kBackToAdd = "Press a key to return to notepad and add it.";
constexpr const char* kKept = "Pre-editing buffer contents were kept";

// Worked out at each call rather than kept, since the free heap changes; by the time the text is
// read back, its own block is taking up room.
std::uint32_t editRoom() {
    return std::min(store::largestFree(true), sysx::kSysexEditLimit);
}

enum class Step { BackToNotepad, Done };

// Legend: what reading the text found, the message's two lines, and where the user goes on.
struct ProblemMessage {
    sysx::SysexTextProblem problem;
    const char* main;
    const char* detail;
    Step next;
};
// A result that matches no row counts as readable and goes on to be stored, so a new kind of
// problem needs a row here.
constexpr ProblemMessage kProblemMessages[] = {
    {sysx::SysexTextProblem::BadNumber, "You entered a bad number I couldn't convert!", kBackToFix,
     Step::BackToNotepad},
    {sysx::SysexTextProblem::FirstNotF0, "The first byte is not 'f0'!", kBackToAdd,
     Step::BackToNotepad},
    {sysx::SysexTextProblem::LastNotF7, "The last byte is not 'f7'!", kBackToAdd,
     Step::BackToNotepad},
    {sysx::SysexTextProblem::TooBig, "Not enough memory", kKept, Step::Done},
};

// The text read back into the bank; `changed` tells whether the bytes differ.
Step keepEdit(int bank, std::uint16_t length, store::Handle text, bool& changed) {
    const auto* address = static_cast<const char*>(store::blockAddress(text));
    const sysx::SysexFromText read =
        sysx::sysexFromText(std::string_view(address, length), editRoom());
    for (const ProblemMessage& m : kProblemMessages) {
        if (m.problem != read.problem) continue;
        reportError(m.main, m.detail);
        return m.next;
    }
    const std::span<const std::uint8_t> before = sysx::bankData(bank);
    // This form of std::equal compares the lengths too. Text that was edited but still gives the
    // same bytes is not stored and does not count as a change.
    if (std::equal(before.begin(), before.end(), read.bytes.begin(), read.bytes.end()))
        return Step::Done;
    // Sizes above 65535 are refused before setBankData is called.
    if (read.bytes.size() > 0xFFFF || !sysx::setBankData(bank, read.bytes)) {
        reportError("Not enough memory", kKept);
        return Step::Done;
    }
    changed = true;
    return Step::Done;
}

// The text in a heap block of its own, or kNoHandle when it does not fit.
store::Handle textBlockFor(int bank) {
    const std::uint32_t size = sysx::sysexTextSize(sysx::bankData(bank));
    if (size > editRoom()) return store::kNoHandle;
    const store::Handle block = store::allocateBlock(size);
    if (block == store::kNoHandle) return block;
    // The block was sized by sysexTextSize, so that function must never report less than sysexText
    // produces, or the copy would run past the block.
    const std::string text = sysx::sysexText(sysx::bankData(bank));
    std::memcpy(store::blockAddress(block), text.data(), text.size());
    return block;
}

}  // namespace

bool editBankAsText(int bank) {
    const store::Handle block = textBlockFor(bank);
    if (block == store::kNoHandle) {
        reportError("Not enough memory");
        return false;
    }
    auto length = static_cast<std::uint16_t>(sysx::sysexTextSize(sysx::bankData(bank)));
    bool changed = false;
    for (;;) {
        length = screen::notepad(block, length, 0, screen::screenOutput.rows - 5,
                                 "System Exclusive Edit");
        const int answer = screen::askYesNo("Keep editing changes?", 1);
        // A negative answer reopens the notepad with the edited text and length; 0 drops the edit,
        // and a positive one tries to store it.
        if (answer < 0) continue;
        if (answer == 0 || keepEdit(bank, length, block, changed) == Step::Done) break;
    }
    store::releaseBlock(block);
    return changed;
}

}  // namespace tram::views
