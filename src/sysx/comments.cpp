/*
 * Keeps one text in a heap block in a fixed closed form: a final line feed, then a zero.
 * setCommentsText builds the closed copy and swaps it in through resetComments, while
 * commentsBytes reads it back and supplies a constant empty text when there is no block.
 * notepadTextFromFile does not touch that state; it turns raw file bytes into text of the same
 * form.
 */
#include "sysx/comments.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/state_reset.h"

namespace tram::sysx {

CommentsState comments;

namespace {
constexpr std::uint8_t kEmptyText[2] = {'\n', 0};
constexpr std::uint8_t kEndOfText = 0x1A;
}  // namespace

void resetComments() {
    if (comments.text != store::kNoHandle) store::releaseBlock(comments.text);
    comments = {};
}

std::span<const std::uint8_t> commentsBytes() {
    auto* address = static_cast<const std::uint8_t*>(store::blockAddress(comments.text));
    if (address == nullptr || comments.length == 0) return kEmptyText;
    return {address, comments.length};
}

std::uint16_t commentsLength() {
    return static_cast<std::uint16_t>(commentsBytes().size());
}

bool setCommentsText(std::span<const std::uint8_t> bytes) {
    // Keep the body up to (not including) a final zero, then end it with "\n\0".
    std::size_t body = bytes.size();
    // Dropping a final zero first lets closed and unclosed input meet: "ab" and "ab\n\0" both come
    // out as four bytes, a, b, line feed, zero.
    if (body > 0 && bytes[body - 1] == 0) --body;
    bool endsWithLineFeed = body > 0 && bytes[body - 1] == '\n';
    std::size_t tail = endsWithLineFeed ? 1 : 2;
    if (body + tail > kMaxCommentBytes) {
        body = kMaxCommentBytes - 2;
        endsWithLineFeed = false;
        tail = 2;
    }
    std::size_t total = body + tail;
    // An empty body is stored as no block. A lone line feed also totals 2, but it goes on to get a
    // block.
    if (total == 2 && !endsWithLineFeed) {
        resetComments();
        return true;
    }
    store::Handle h = store::allocateBlock(static_cast<std::uint32_t>(total));
    if (h == store::kNoHandle) return false;
    auto* out = static_cast<std::uint8_t*>(store::blockAddress(h));
    if (body > 0) std::memcpy(out, bytes.data(), body);
    if (!endsWithLineFeed) out[body] = '\n';
    out[total - 1] = 0;
    resetComments();
    comments.text = h;
    comments.length = static_cast<std::uint16_t>(total);
    return true;
}

NotepadText notepadTextFromFile(std::span<const std::uint8_t> file, std::uint32_t capacity) {
    NotepadText result;
    std::size_t limit = capacity > 3 ? capacity - 3 : 0;
    std::size_t column = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
        std::uint8_t c = file[i];
        if (c == kEndOfText) break;
        if (c == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
        // A line feed never causes a split, so a line of exactly 77 characters gets no extra blank
        // line after it. A split needs room for two bytes, the added line feed and the character
        // it makes way for.
        bool split = c != '\n' && column == kNotepadLineWidth;
        std::size_t needed = split ? 2 : 1;
        if (result.text.size() + needed > limit) {
            result.truncated = true;
            break;
        }
        if (split) {
            result.text.push_back('\n');
            column = 0;
        }
        result.text.push_back(static_cast<char>(c));
        column = c == '\n' ? 0 : column + 1;
    }
    result.text.push_back('\n');
    result.text.push_back('\0');
    return result;
}

TRAM_REGISTER_RESET(300, resetComments);

}  // namespace tram::sysx
