// Any bytes as the help file. The reader must accept the tables exactly when a
// plain model says they lie inside the file, never find a topic number outside
// the table, read each text as the file's own bytes within the clipped span,
// and keep related names to 15 of at most 31 bytes. The help window, driven by
// a fixed run of keys, must always end and close the file.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "platform/error_report.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/help_file.h"
#include "screen/help_window.h"
#include "screen/screen_output.h"

namespace {

using tram::screen::HelpTables;

std::uint32_t le(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// The model: N entries, M = highest signed topic number + 1, both tables inside.
bool modelAccepts(const std::uint8_t* data, std::size_t size, std::size_t& topics) {
    if (size < 2) return false;
    const std::size_t n = le(data, 2);
    if (2 + 36 * n > size) return false;
    int highest = -1;
    for (std::size_t e = 0; e < n; ++e)
        highest = std::max<int>(highest, static_cast<std::int16_t>(le(data + 2 + 36 * e + 34, 2)));
    topics = static_cast<std::size_t>(highest + 1);
    return 2 + 36 * n + 8 * topics <= size;
}

void checkTexts(const std::uint8_t* data, std::size_t size, const HelpTables& tables) {
    tram::screen::MemoryHelpSource source(std::span(data, size));
    for (const tram::screen::HelpTextSpan& span : tables.topics) {
        if (span.offset + span.length > size && span.length != 0) std::abort();
        tram::screen::HelpTextReader reader(source, span);
        std::uint64_t at = span.offset;
        for (std::optional<std::uint8_t> c; (c = reader.next()); ++at) {
            if (at >= size || *c != data[at]) std::abort();
            if (*c != '~') continue;
            const auto names = tram::screen::readRelatedNames(reader);
            if (names.size() > 15) std::abort();
            for (const std::string& name : names)
                if (name.empty() || name.size() > 31) std::abort();
            break;
        }
    }
}

void runWindow(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("help-fuzz-" + std::to_string(::getpid()));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    tram::resetAllState();
    // "Cannot access help file" is an expected answer here, not news.
    tram::setErrorSink({[](std::string_view, std::string_view) {}});
    if (tram::screen::initScreenWith({}) == nullptr) std::abort();
    tram::screen::initHelp(file.string(), nullptr);
    for (int i = 0; i < 8; ++i) {
        tram::platform::scriptIdle(1);
        tram::platform::scriptKey(i == 7 ? tram::platform::key_codes::Escape
                                         : tram::platform::key_codes::Return);
    }
    tram::screen::showHelp(size > 2 + 33 ? "A" : "HELP USING HELP!");
    if (tram::screen::helpWindow.isRunning) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tram::screen::MemoryHelpSource source(std::span(data, size));
    const std::optional<HelpTables> tables = tram::screen::readHelpTables(source);
    std::size_t topics = 0;
    if (tables.has_value() != modelAccepts(data, size, topics)) std::abort();
    if (tables) {
        if (tables->topics.size() != topics) std::abort();
        for (int e = 0; e < tables->entryCount(); ++e) {
            const auto* name = reinterpret_cast<const char*>(tables->index.data() + 36 * e);
            const std::string wanted(name, ::strnlen(name, 33));
            const std::optional<int> k = tram::screen::findHelpTopic(*tables, wanted);
            if (k && (*k < 0 || static_cast<std::size_t>(*k) >= topics)) std::abort();
        }
        checkTexts(data, size, *tables);
    }
    runWindow(data, size);
    return 0;
}
