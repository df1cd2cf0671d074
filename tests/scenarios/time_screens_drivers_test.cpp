// Drivers for the musical-time screens: the meter map, the tempo map and the
// region memory window on the headless screen with the song's time fields,
// each run until it closes, and the map or the slots afterwards as text.
#include <cstdio>
#include <string>

#include "app/interaction_hooks.h"
#include "store/track_table.h"
#include "support/scenario.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/region_memory.h"
#include "time/tempo_map.h"
#include "views/meter_map_window.h"
#include "views/region_memory_window.h"
#include "views/tempo_map_window.h"

namespace tram::test {
namespace {

std::string nowLine() {
    return "now=" + std::to_string(time::nowTick()) + "\n";
}

std::string runMeterMap() {
    app::installInteractionHooks();
    views::meterMapWindow();
    std::string values = nowLine();
    for (std::size_t i = 0; i < time::meterCount(); ++i) {
        const time::MeterEntry e = time::meterEntry(i);
        char line[64];
        std::snprintf(line, sizeof line, "measure %u %u/%u tick %u\n", e.measure, e.numerator,
                      1u << e.denominatorExponent, e.startTick);
        values += line;
    }
    return values;
}
TRAM_SCENARIO_DRIVER("meter_map", runMeterMap);

std::string runTempoMap() {
    app::installInteractionHooks();
    views::tempoMapWindow();
    std::string values = nowLine();
    for (std::size_t i = 0; i < time::tempoCount(); ++i) {
        const time::TempoEntry e = time::tempoEntry(i);
        values +=
            "tick " + std::to_string(e.startTick) + " tempo " + std::to_string(e.tempo) + "\n";
    }
    return values;
}
TRAM_SCENARIO_DRIVER("tempo_map", runTempoMap);

std::string runRegionMemory() {
    app::installInteractionHooks();
    time::setThru(960);
    time::setFrom(480);
    store::setSelected(2, true);
    views::regionMemoryWindow();
    std::string values = "from=" + std::to_string(time::markers.from) +
                         " thru=" + std::to_string(time::markers.thru) +
                         " selected=" + std::to_string(store::countSelected()) + "\n";
    for (int slot = 0; slot < time::kRegionSlotCount; ++slot)
        values += time::regionListLine(slot) + "\n";
    return values;
}
TRAM_SCENARIO_DRIVER("region_memory", runRegionMemory);

}  // namespace
}  // namespace tram::test
