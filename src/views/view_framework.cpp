#include "views/view_framework.h"

#include "platform/state_reset.h"

namespace tram::views {

ViewFrameworkState viewFramework;

void resetViewFramework() {
    viewFramework = {};
}
TRAM_REGISTER_RESET(100, resetViewFramework);

}  // namespace tram::views
