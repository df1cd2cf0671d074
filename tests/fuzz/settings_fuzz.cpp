// Any bytes as a settings file: decoding must never read past them, must leave
// the directory zero-terminated, and a complete record must survive a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tram::app;
    Configuration config;
    bool complete = decodeConfiguration(std::span(data, size), config);
    if (config.defaultDirectory.back() != '\0') std::abort();
    if (defaultDirectory(config).size() >= kDirectoryFieldSize) std::abort();
    if (complete != (size >= kSettingsFileSize)) std::abort();
    if (complete) {
        auto bytes = encodeConfiguration(config);
        Configuration again;
        if (!decodeConfiguration(bytes, again)) std::abort();
        if (encodeConfiguration(again) != bytes) std::abort();
    }
    return 0;
}
