#include "views/track_commands.h"

namespace tram::views {}  // namespace tram::views
