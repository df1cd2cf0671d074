// Reading the 16-bit PCM WAV files that recorders and the renderer write, for the tests
// that listen to them.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tram::test {

// The 16-bit samples of a PCM WAV file, channels interleaved; empty when it is none.
inline std::vector<std::int16_t> wavSamples(const std::string& path, int& channels,
                                            int* rate = nullptr) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return samples;
    std::size_t at = 12;
    int bits = 0;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        const char* id = &bytes[at];
        if (std::memcmp(id, "fmt ", 4) == 0 && at + 8 + 16 <= bytes.size()) {
            std::uint16_t c = 0, b = 0;
            std::memcpy(&c, &bytes[at + 10], 2);
            std::memcpy(&b, &bytes[at + 22], 2);
            channels = c;
            bits = b;
            if (rate != nullptr) {
                std::uint32_t r = 0;
                std::memcpy(&r, &bytes[at + 12], 4);
                *rate = static_cast<int>(r);
            }
        } else if (std::memcmp(id, "data", 4) == 0 && bits == 16) {
            // A recorder stopped before it finished its header leaves the data size 0 (or
            // too large): the samples are then whatever follows.
            const std::size_t available = bytes.size() - at - 8;
            const std::size_t n = (size == 0 || size > available ? available : size) / 2;
            if (n == 0) return samples;
            samples.resize(n);
            std::memcpy(samples.data(), &bytes[at + 8], n * 2);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

}  // namespace tram::test
