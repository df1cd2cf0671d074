/*
 * Runs the notepad on the comments block and stores the length it returns, then marks the work
 * changed and redraws the view, whether or not the text was edited.
 */
#include "views/comments_notepad.h"

#include <cstring>

#include "platform/error_report.h"
#include "screen/notepad.h"
#include "screen/screen_output.h"
#include "sysx/comments.h"
#include "views/view_framework.h"

namespace tram::views {

void commentsNotepad() {
    sysx::CommentsState& c = sysx::comments;
    // The empty text has no block of its own; the notepad needs one.
    if (c.text == store::kNoHandle) {
        // Two bytes hold the newline and its terminating zero, and the length counts both. The
        // comments state is left as it was if the allocation fails.
        const store::Handle block = store::allocateBlock(2);
        if (block == store::kNoHandle) {
            reportError("Not enough memory");
            return;
        }
        std::memcpy(store::blockAddress(block), "\n", 2);
        c.text = block;
        c.length = 2;
    }
    c.length = screen::notepad(c.text, c.length, 0, screen::screenOutput.rows - 5, "Comments");
    noteWorkChanged();
    redrawActiveView();
    refreshActiveView();
}

}  // namespace tram::views
