// Any bytes as a settings file: decoding must never read past them, must leave
// the directory zero-terminated, and must take exactly the fields that are wholly
// there: re-encoding gives the file's own bytes for those (the directory's last
// byte forced to zero) and the defaults' bytes from the first missing field on.
// A complete record must survive a round trip.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "config/settings_file.h"

namespace {
// Where each field ends in the 97-byte record, written out independently of the decoder.
constexpr std::array<std::size_t, 5> kFieldEnds{2, 3, 69, 93, 97};
constexpr std::size_t kDirectoryLastByte = 68;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tram::config;
    Configuration config;
    bool complete = decodeConfiguration(std::span(data, size), config);
    if (config.defaultDirectory.back() != '\0') std::abort();
    if (defaultDirectory(config).size() >= kDirectoryFieldSize) std::abort();
    if (complete != (size >= kSettingsFileSize)) std::abort();

    std::size_t taken = 0;  // bytes of the fields wholly present
    for (std::size_t end : kFieldEnds)
        if (size >= end) taken = end;
    const auto bytes = encodeConfiguration(config);
    const auto defaults = encodeConfiguration(Configuration{});
    for (std::size_t i = 0; i < kSettingsFileSize; ++i) {
        std::uint8_t expected = i < taken ? data[i] : defaults[i];
        if (i == kDirectoryLastByte && i < taken) expected = 0;
        if (bytes[i] != expected) std::abort();
    }

    if (complete) {
        Configuration again;
        if (!decodeConfiguration(bytes, again)) std::abort();
        if (encodeConfiguration(again) != bytes) std::abort();
    }
    return 0;
}
