/*
 * Turns an event into a line of fixed columns and maps window columns back to fields. One table,
 * indexed by the status's high nibble, gives both the kind's name and its number of cursor fields,
 * and eventRowText has to fill the same fields that this number promises. Rows start out as blanks
 * and each field is written over them at its column, so a field left out shows as spaces. The time
 * field follows the format in force, so its width is measured and not assumed.
 */
#include "views/event_rows.h"

#include <cstdio>

#include "store/track_table.h"
#include "time/pitch_names.h"
#include "time/time_format.h"

namespace tram::views {

namespace {

// Legend: status high nibble 9-F, the name shown, the cursor fields of that kind.
struct KindRow {
    std::string_view name;
    // Counts from kTrackField on without gaps: 4 ends at the kind, 5 at the first data, 6 at the
    // second data and 7 at the duration.
    int fields;
};
// In status order, as the index is the high nibble less 9: 0xE3 gives 14 - 9 = 5, the Wheel row.
constexpr KindRow kKinds[] = {
    {"Note", 7},   {"KeyAft", 6}, {"Contrl", 6}, {"Patch", 5},
    {"ChnAft", 5}, {"Wheel", 5},  {"SysEx", 5},
};
constexpr KindRow kUnknownKind = {"?????", 4};

const KindRow& kindOf(std::uint8_t status) {
    // The test keeps the index from going negative for statuses below 0x90.
    return status < 0x90 ? kUnknownKind : kKinds[(status >> 4) - 9];
}

}  // namespace

std::string_view eventKindName(std::uint8_t status) {
    return kindOf(status).name;
}

int eventFieldCount(std::uint8_t status) {
    return kindOf(status).fields;
}

std::string eventRowText(const store::Event& e, int track) {
    std::string row(kViewColumns, ' ');
    // Overwrites as many cells as the text is long, so the columns to its right stay in place.
    auto put = [&row](int column, const std::string& text) {
        row.replace(static_cast<std::size_t>(column), text.size(), text);
    };
    char text[16];
    const auto status = static_cast<std::uint8_t>(e.status);
    const int kind = status >> 4;
    std::snprintf(text, sizeof text, "%3d", track + 1);
    put(kEventFieldColumns[kTrackField], text);
    if (kind == 0xF)
        std::snprintf(text, sizeof text, "---");
    else
        std::snprintf(text, sizeof text, "%3d", (status & 0x0F) + 1);
    put(kEventFieldColumns[kChannelField], text);
    put(kEventFieldColumns[kTimeField], time::formatTime(e.time));
    put(kEventFieldColumns[kKindField], std::string(kindOf(status).name));
    // Unknown kinds stop after the name, which agrees with their four cursor fields.
    if (kind < 9) return row;
    if (kind == 0x9 || kind == 0xA)
        std::snprintf(text, sizeof text, "%s", time::pitchName(e.data1).c_str());
    else if (kind == 0xE)
        std::snprintf(text, sizeof text, "%5d", e.data2 * 128 + e.data1 - 8192);
    else
        std::snprintf(text, sizeof text, "%3d", e.data1);
    put(kEventFieldColumns[kFirstDataField], text);
    // Kinds 9, A and B carry a second data value; Wheel has already used data2 above.
    if (kind <= 0xB) {
        std::snprintf(text, sizeof text, "%3d", e.data2);
        put(kEventFieldColumns[kSecondDataField], text);
    }
    if (kind == 0x9) {
        std::snprintf(text, sizeof text, "%5u", static_cast<unsigned>(e.duration));
        put(kEventFieldColumns[kDurationField], text);
    }
    return row;
}

std::string endAllRowText() {
    std::string row(kViewColumns, ' ');
    const std::string end = time::formatTime(store::songEnd());
    row.replace(static_cast<std::size_t>(kEventFieldColumns[kTimeField]), end.size(), end);
    row.replace(static_cast<std::size_t>(kEventFieldColumns[kKindField]), 6, "EndAll");
    return row;
}

int eventFieldAt(int windowColumn) {
    // Legend: the first column past each field, fields 0-6.
    constexpr int kFieldEnds[] = {23, 28, 42, 50, 54, 58, 63};
    // Each field also owns the gap up to the next one: column 41 still belongs to the time and 42
    // to the kind. The event's kind is not considered, so column 58 gives kDurationField even on a
    // row without a duration.
    if (windowColumn < kEventFieldColumns[kTrackField]) return -1;
    for (int f = 0; f < 7; ++f)
        if (windowColumn < kFieldEnds[f]) return f;
    return -1;
}

// The cells the cursor covers on a field: what that field shows.
int eventFieldWidth(const store::Event& e, int field) {
    switch (field) {
        case kTimeField:
            return static_cast<int>(time::formatTime(e.time).size());
        case kKindField:
            return static_cast<int>(eventKindName(static_cast<std::uint8_t>(e.status)).size());
        case kFirstDataField:
            // Wheel values are printed five wide; pitch names and plain numbers are counted as
            // three.
            return (e.status & 0xF0) == 0xE0 ? 5 : 3;
        case kDurationField:
            return 5;
        default:
            return 3;
    }
}

}  // namespace tram::views
