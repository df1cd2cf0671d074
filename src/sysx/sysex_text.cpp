/*
 * Writes exclusive bytes as hex text and reads such text back into bytes. One template walks the
 * bytes for both measuring and writing, so the size and the text cannot disagree. Reading stops at
 * the first problem and returns it without bytes. The text for an empty bank, "f0 f7", reads back
 * as the two bytes F0 F7, not as an empty bank.
 */
#include "sysx/sysex_text.h"

namespace tram::sysx {

namespace {

constexpr std::uint8_t kExclusive = 0xF0;
constexpr std::uint8_t kEndOfExclusive = 0xF7;
constexpr std::uint32_t kBytesPerLine = 16;
// The length is given because the text holds a zero byte, at which a plain literal would be cut.
constexpr std::string_view kEmptyBankText{"f0 f7\n\0", 7};

// Calls put for every character of the text, in order; returns how many there were.
template <typename Put>
std::uint32_t writeText(std::span<const std::uint8_t> bytes, Put put) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::uint32_t size = 0;
    auto emit = [&](char c) {
        put(c);
        ++size;
    };
    std::uint32_t column = 0;
    for (std::uint8_t b : bytes) {
        emit(kDigits[b >> 4]);
        emit(kDigits[b & 0x0F]);
        emit(' ');
        // F0 43 F7 gives nine characters for the bytes, two line feeds and the zero, 12 in all. An
        // F7 that is also the 16th byte ends its line once, not twice.
        if (++column == kBytesPerLine || b == kEndOfExclusive) {
            emit('\n');
            column = 0;
        }
        if (b == kEndOfExclusive) emit('\n');
    }
    // Needed only when the last line is still open, that is, not ended by an F7 or a 16th byte.
    if (column != 0) emit('\n');
    emit('\0');
    return size;
}

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::uint32_t sysexTextSize(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return static_cast<std::uint32_t>(kEmptyBankText.size());
    return writeText(bytes, [](char) {});
}

std::string sysexText(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::string(kEmptyBankText);
    std::string text;
    text.reserve(sysexTextSize(bytes));
    writeText(bytes, [&text](char c) { text.push_back(c); });
    return text;
}

SysexFromText sysexFromText(std::string_view text, std::uint32_t limit) {
    text = text.substr(0, text.find('\0'));
    SysexFromText result;
    std::size_t at = 0;
    while (at < text.size()) {
        if (isWhite(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !isWhite(text[end])) ++end;
        const std::string_view word = text.substr(at, end - at);
        at = end;
        // More than two digits is a bad number too, so "0f0" cannot pass for f0.
        if (word.size() > 2) return {SysexTextProblem::BadNumber, {}};
        int value = 0;
        for (char c : word) {
            if (hexDigit(c) < 0) return {SysexTextProblem::BadNumber, {}};
            value = value * 16 + hexDigit(c);
        }
        // Tested before the byte is added, so exactly limit bytes pass and the next one gives
        // TooBig.
        if (result.bytes.size() >= limit) return {SysexTextProblem::TooBig, {}};
        result.bytes.push_back(static_cast<std::uint8_t>(value));
    }
    // The empty test also guards front and back. A lone "f7" gives FirstNotF0 and a lone "f0"
    // gives LastNotF7; bytes between the ends are not checked, so several messages may follow each
    // other.
    if (result.bytes.empty() || result.bytes.front() != kExclusive)
        return {SysexTextProblem::FirstNotF0, {}};
    if (result.bytes.back() != kEndOfExclusive) return {SysexTextProblem::LastNotF7, {}};
    return result;
}

}  // namespace tram::sysx
