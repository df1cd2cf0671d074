#include "views/track_view.h"

namespace tram::views {}  // namespace tram::views
