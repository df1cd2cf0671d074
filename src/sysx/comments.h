// The song's comments: one notepad text in a heap block, lines separated by
// line feeds, ending with a line feed and a zero byte (the length counts the
// zero). No block stands for the empty text "\n\0", so a new song needs no
// allocation. Work-file loading and the comments notepad change it here.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "store/heapmem.h"

namespace tram::sysx {

inline constexpr std::uint32_t kMaxCommentBytes = 65535;    // the length is a 16-bit word
inline constexpr std::uint32_t kCommentsFileLimit = 61440;  // room taken for a comments file
inline constexpr std::size_t kNotepadLineWidth = 77;

struct CommentsState {
    store::Handle text = store::kNoHandle;  // kNoHandle: the empty text
    std::uint16_t length = 0;               // bytes in the block, zero byte included
};

extern CommentsState comments;

// Back to the empty text (New, start-up); releases the block.
void resetComments();

// The text with its final line feed and zero; valid until the next allocation.
std::span<const std::uint8_t> commentsBytes();
std::uint16_t commentsLength();

// Replaces the text with a copy of `bytes`, made whole: a text that lacks its
// final line feed and zero gets them (nothing at all gives "\n\0"), and the
// result is cut to kMaxCommentBytes. False, text unchanged, when out of memory.
bool setCommentsText(std::span<const std::uint8_t> bytes);

// Turns a plain text file into notepad text: CR before LF dropped, reading
// stops at 0x1A, lines longer than kNotepadLineWidth are split, and at most
// capacity - 3 characters are kept before the final "\n\0". `truncated` tells
// whether the file held more than fit.
struct NotepadText {
    std::string text;  // ends with "\n" and the zero byte
    bool truncated = false;
};
NotepadText notepadTextFromFile(std::span<const std::uint8_t> file, std::uint32_t capacity);

}  // namespace tram::sysx
