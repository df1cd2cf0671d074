// Settings files written out by hand, for the codec's tests and the program's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tram::test {

using SettingsBytes = std::vector<std::uint8_t>;

// The defaults as the file holds them.
inline const SettingsBytes kDefaultSettingsFile = [] {
    SettingsBytes b{0x30, 0x03, 0x02};
    b.resize(3 + 66, 0);
    for (std::uint8_t v :
         {9, 7, 0, 9, 7, 0, 15, 3, 0, 15, 15, 5, 0, 0, 5, 15, 3, 0, 15, 15, 4, 14, 15, 1})
        b.push_back(v);
    for (std::uint8_t v : {0, 1, 2, 3}) b.push_back(v);
    return b;
}();

// A full file with every field away from its default, plus 23 bytes of tail.
inline const SettingsBytes kCustomSettingsFile = [] {
    SettingsBytes b{0x40, 0x03, 0x05};
    std::string dir = "/home/u/songs";
    b.insert(b.end(), dir.begin(), dir.end());
    b.resize(3 + 66, 0);
    for (int i = 0; i < 24; ++i) b.push_back(static_cast<std::uint8_t>(i % 8));
    for (std::uint8_t v : {3, 2, 1, 0}) b.push_back(v);
    b.resize(120, 0xAA);
    return b;
}();

}  // namespace tram::test
