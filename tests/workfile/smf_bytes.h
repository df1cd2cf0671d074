// Standard MIDI Files laid out by hand for the tests, independent of the writer: chunks
// with big-endian lengths around track bytes written event by event, and the song's
// events read back as text lines.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "store/track_table.h"

namespace tram::test {

using Bytes = std::vector<std::uint8_t>;

inline void bigEndian(Bytes& out, std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline Bytes chunk(const char* id, const Bytes& content) {
    Bytes out(id, id + 4);
    bigEndian(out, static_cast<std::uint32_t>(content.size()), 4);
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// A whole file: the header chunk and one track chunk per track (each its event bytes).
inline Bytes smfFile(int format, std::uint16_t division, std::initializer_list<Bytes> tracks) {
    Bytes header;
    bigEndian(header, static_cast<std::uint32_t>(format), 2);
    bigEndian(header, static_cast<std::uint32_t>(tracks.size()), 2);
    bigEndian(header, division, 2);
    Bytes out = chunk("MThd", header);
    for (const Bytes& t : tracks) {
        Bytes c = chunk("MTrk", t);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

inline const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// "time status data1 data2 duration" per event of a song track, status in hex.
inline std::vector<std::string> trackLines(int track) {
    std::vector<std::string> lines;
    const store::EventList& list = store::trackTable.tracks[static_cast<std::size_t>(track)].events;
    const store::Event* e = store::eventAddress(list);
    char text[64];
    for (std::uint32_t i = 0; i < list.count; ++i) {
        std::snprintf(text, sizeof text, "%u %02x %u %u %u", static_cast<unsigned>(e[i].time),
                      static_cast<unsigned>(e[i].status), e[i].data1, e[i].data2, e[i].duration);
        lines.emplace_back(text);
    }
    return lines;
}

}  // namespace tram::test
