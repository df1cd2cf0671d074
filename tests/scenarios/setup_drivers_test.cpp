// The "setup" scenario driver: start-up's setup step with option S, on the
// headless screen, writing its file into a directory of its own. The values are
// how the step ended, the record afterwards, the file if one was written, the
// screens' colour roles and the number of beeps.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/options.h"
#include "app/startup_steps.h"
#include "config/settings_file.h"
#include "platform/term_session.h"
#include "screen/colour_roles.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace tram::test {
namespace {

namespace fs = std::filesystem;

std::string describe(const config::Configuration& c) {
    char text[160];
    std::snprintf(text, sizeof text, "port=%x irq=%d dir=%s\n", c.mpuPort, c.mpuIrq,
                  std::string(config::defaultDirectory(c)).c_str());
    std::string out = text;
    for (const config::ColourEntry& e : c.colours) {
        std::snprintf(text, sizeof text, " %d/%d/%d", e.highlighted, e.normal, e.background);
        out += text;
    }
    return out + "\n";
}

std::string runSetupStep() {
    TempDir dir;
    config::settingsFile.writePath = dir / config::kSettingsFileName;
    app::startup.runSetupFirst = true;
    const int bellsBefore = platform::bellCount();
    const std::optional<int> exitCode = app::runTheSetup();
    std::string out = exitCode ? "exit=" + std::to_string(*exitCode) + "\n" : "exit=none\n";
    out += "record: " + describe(config::settingsFile.config);
    const fs::path written = config::settingsFile.writePath;
    if (fs::exists(written)) {
        const std::string bytes = readFileText(written);
        config::Configuration saved;
        config::decodeConfiguration(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), saved);
        out += "file: " + describe(saved);
    } else {
        out += "file: none\n";
    }
    out += "roles:";
    for (int role = 0; role < screen::kColourUseCount; ++role) {
        const screen::RoleColours r = screen::roleColours(static_cast<screen::ColourUse>(role));
        out += " " + std::to_string(r.highlighted) + "/" + std::to_string(r.normal) + "/" +
               std::to_string(r.background);
    }
    return out + "\nbells=" + std::to_string(platform::bellCount() - bellsBefore) + "\n";
}
TRAM_SCENARIO_DRIVER("setup", runSetupStep);

}  // namespace
}  // namespace tram::test
