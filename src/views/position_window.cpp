#include "views/position_window.h"

namespace tram::views {}  // namespace tram::views
