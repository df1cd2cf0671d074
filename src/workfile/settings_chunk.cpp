/*
 * Converts the 89 settings bytes to and from a record of 32-bit values by walking one constant
 * table, so both directions agree on every offset. A row is handled in one of three ways: as the
 * 16-byte channel table, as a little-endian number reached through its member pointer, or as a
 * reserved run. Decoding drops the reserved bytes and encoding writes zeros for them, so other
 * values there do not survive a round trip.
 */
#include "workfile/settings_chunk.h"

#include <algorithm>

namespace tram::workfile {

namespace {
using C = SongSettingsChunk;

// name, offset, size, member, channel table
constexpr SettingsField kLayout[] = {
    // markers
    {"now", 0, 4, &C::now, false},
    {"from", 4, 4, &C::from, false},
    {"thru", 8, 4, &C::thru, false},
    {"key", 12, 1, &C::keySignature, false},
    // realtime and file settings
    {"clock", 13, 1, &C::clockSource, false},
    {"autosave", 14, 1, &C::autoSaveMinutes, false},
    {"locatedelay", 15, 2, &C::locateDelay, false},
    {"zerocontrollers", 17, 1, &C::zeroControllers, false},
    {"songposition", 18, 1, &C::sendSongPosition, false},
    {"continues", 19, 1, &C::sendContinues, false},
    {"searchback", 20, 1, &C::searchBack, false},
    // auto-shuttle stop and rewind
    {"shuttlestop", 21, 1, &C::autoShuttleStop, false},
    {"shuttlestoptime", 22, 4, &C::autoShuttleStopTime, false},
    {"shuttlerewind", 26, 1, &C::autoShuttleRewind, false},
    {"shuttlerewindtime", 27, 4, &C::autoShuttleRewindTime, false},
    // metronome and recording
    {"metroplay", 31, 1, &C::metronomePlayback, false},
    {"metrorecord", 32, 1, &C::metronomeRecording, false},
    {"metroaccents", 33, 1, &C::metronomeAccents, false},
    {"countin", 34, 1, &C::countIn, false},
    {"recordchannels", 35, 2, &C::recordChannels, false},
    {"midithru", 37, 1, &C::midiThru, false},
    {"recordfilter", 38, 2, &C::recordFilter, false},
    {"usechanneltable", 40, 1, &C::useChannelTable, false},
    {"channeltable", 41, 16, nullptr, true},
    {"shuttlerestart", 57, 1, &C::autoShuttleRestart, false},
    // tempo offsets
    {"tempooffsetnumber", 58, 1, &C::tempoOffsetNumber, false},
    {"tempooffset1", 59, 1, &C::tempoOffset1, false},
    {"tempooffset2", 60, 1, &C::tempoOffset2, false},
    {"tempooffset3", 61, 1, &C::tempoOffset3, false},
    {"reserved", 62, 2, nullptr, false},
    // punch-in and the song end
    {"punch", 64, 1, &C::punchEnabled, false},
    {"punchin", 65, 4, &C::punchIn, false},
    {"punchout", 69, 4, &C::punchOut, false},
    {"songend", 73, 4, &C::songEnd, false},
    {"reserved", 77, 12, nullptr, false},
};

// Stores the low byte first. A value wider than the field loses its high bytes: 300 (0x12C)
// written with size 1 is stored as 44 (0x2C).
void putLittleEndian(std::uint8_t* at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Each byte is widened to 32 bits unsigned before the shift, so a top byte of 0x80 or more does
// not run into the sign bit of an int. The bytes E8 03 give 0xE8 + 0x300 = 1000.
std::uint32_t getLittleEndian(const std::uint8_t* at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return value;
}
}  // namespace

// The view points at constant data that lives as long as the program, so callers may keep it.
std::span<const SettingsField> songSettingsLayout() {
    return kLayout;
}

std::array<std::uint8_t, kSongSettingsSize> encodeSongSettings(const SongSettingsChunk& values) {
    // The zero fill matters: the loop passes over reserved rows, and this is where their zeros
    // come from.
    std::array<std::uint8_t, kSongSettingsSize> bytes{};
    for (const SettingsField& f : kLayout) {
        // The table row has a null member just as the reserved rows do, so only this flag tells
        // them apart.
        if (f.isChannelTable)
            std::copy(values.channelTable.begin(), values.channelTable.end(), &bytes[f.offset]);
        else if (f.member != nullptr)
            putLittleEndian(&bytes[f.offset], values.*f.member, f.size);
    }
    return bytes;
}

SongSettingsChunk decodeSongSettings(std::span<const std::uint8_t, kSongSettingsSize> bytes) {
    SongSettingsChunk values;
    for (const SettingsField& f : kLayout) {
        if (f.isChannelTable)
            std::copy_n(&bytes[f.offset], values.channelTable.size(), values.channelTable.begin());
        else if (f.member != nullptr)
            values.*f.member = getLittleEndian(&bytes[f.offset], f.size);
    }
    return values;
}

// The combined bits are 0 only when all four values are 0. A file that really means number 0 with
// three zero offsets therefore looks the same as one that never stored them.
bool hasTempoOffsets(const SongSettingsChunk& values) {
    return (values.tempoOffsetNumber | values.tempoOffset1 | values.tempoOffset2 |
            values.tempoOffset3) != 0;
}

}  // namespace tram::workfile
