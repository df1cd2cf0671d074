// The Event view's rows: which cursor fields each kind of event has, where each
// field stands (window columns), and a row's text. Reads the track table's song
// end and the current time format and key spelling; draws nothing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "store/event_list.h"
#include "views/view_framework.h"

namespace tram::views {

// Cursor fields, and the window column each starts at (the mouse maps columns to them).
enum EventField : int {
    kTrackField,
    kChannelField,
    kTimeField,
    kKindField,
    kFirstDataField,
    kSecondDataField,
    kDurationField,
};
inline constexpr int kEventFieldColumns[] = {19, 23, 28, 42, 50, 54, 58};

inline constexpr std::string_view kEventViewHeader =
    "                   TRK  CH  TIME                                             ";

// The kind's name ("Note" ... "SysEx", "?????" below 0x90) and how many cursor fields
// an event of that status has.
std::string_view eventKindName(std::uint8_t status);
int eventFieldCount(std::uint8_t status);
// One row's text, 78 columns, without colours; track is 0-255.
std::string eventRowText(const store::Event& event, int track);
std::string endAllRowText();
// The field a window column falls in, or -1.
int eventFieldAt(int windowColumn);

// The cells the cursor covers on a field: as many as the field shows.
int eventFieldWidth(const store::Event& event, int field);

}  // namespace tram::views
