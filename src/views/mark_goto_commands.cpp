#include "views/mark_goto_commands.h"

namespace tram::views {}  // namespace tram::views
