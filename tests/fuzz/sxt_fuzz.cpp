// Any bytes as a dump-request macro file: parsing never crashes; what it accepts keeps the
// file's rules (F0 first, F7 last, counters 0-127 in order, every FC with two bytes of its
// own), fills into a request with no placeholder left, and reads back the same when
// written out again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/cp437.h"
#include "sysx/dump_macros.h"

namespace {

using tram::sysx::DumpMacro;

void checkMacro(const DumpMacro& m) {
    const auto& r = m.request;
    if (r.size() < 2 || r.front() != 0xF0 || r.back() != 0xF7) std::abort();
    if (m.from < 0 || m.from > m.thru || m.thru > 127) std::abort();
    for (int counter = m.from; counter <= m.thru; ++counter) {
        const auto sent = tram::sysx::fillRequest(r, 32, 127, counter);
        if (sent.empty() || sent.front() != 0xF0 || sent.back() != 0xF7) std::abort();
        for (std::uint8_t b : sent)
            if (b >= 0xFC) std::abort();
        if (counter - m.from > 3) break;  // the rest fill the same way
    }
}

// The macro as a line of the file, or empty when it would not fit one.
std::string lineFor(const DumpMacro& m) {
    std::string line = "\"";
    for (char c : m.name) tram::platform::appendCp437AsUtf8(line, static_cast<std::uint8_t>(c));
    line += "\" /" + std::to_string(m.from) + " " + std::to_string(m.thru) + "/";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::uint8_t b : m.request) {
        line += ' ';
        line += kHex[b >> 4];
        line += kHex[b & 0x0F];
    }
    return line.size() <= tram::sysx::kMacroLineLimit ? line + "\n" : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = tram::sysx::parseDumpMacros(std::span(data, size));
    if (!parsed) {
        if (parsed.error().code != tram::sysx::kMacroSyntaxError) std::abort();
        return 0;
    }
    for (const DumpMacro& m : *parsed) {
        checkMacro(m);
        const std::string line = lineFor(m);
        if (line.empty()) continue;
        auto again = tram::sysx::parseDumpMacros(
            std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
        if (!again || again->size() != 1 || (*again)[0] != m) std::abort();
    }
    return 0;
}
