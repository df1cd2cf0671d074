// The "Event Filter" dialog: edits a filter (the editing filter, or Search's
// and Interpolate's own) under the caller's title. It runs on split copies of
// the filter (one check variable per kind bit, the wheel range less 8192, the
// channels counted from 1) and puts them back whether it is accepted or
// cancelled, so a cancelled dialog keeps what was stored meanwhile.
#pragma once
#include <string_view>

#include "edit/event_filter.h"

namespace tram::app {

// True when accepted; false when cancelled (the caller abandons its command).
bool editFilter(edit::EventFilter& filter, std::string_view title);

}  // namespace tram::app
