/*
 * Hands the screen kit small adapter functions that convert between its own types and those of the
 * time code. The time and pitch hooks are called later, when a field needs them, so they read the
 * song's state at that moment. The colours are different: they are copied once, at installation,
 * so the settings must be loaded before that.
 */
#include "app/interaction_hooks.h"

#include "config/settings_file.h"
#include "screen/colour_roles.h"
#include "screen/dialog.h"
#include "screen/message.h"
#include "time/markers.h"
#include "time/pitch_names.h"
#include "time/tempo_map.h"
#include "time/time_format.h"
#include "views/key_field_editor.h"

namespace tram::app {

namespace {

std::string formatSongTime(std::uint32_t ticks) {
    return time::formatTime(ticks);
}

screen::TypedTime parseSongTime(std::string_view text) {
    const time::MbtTime t = time::parseTime(text);
    return {t.measure, t.beat, t.tick};
}

std::uint32_t songTicks(screen::TypedTime t) {
    return time::mbtToTick({t.measure, t.beat, t.tick});
}

std::uint32_t nowTime() {
    return time::nowTick();
}
std::uint32_t fromTime() {
    return time::markers.from;
}
std::uint32_t thruTime() {
    return time::markers.thru;
}

std::string pitchText(int key) {
    // Only the low eight bits of the key are used, so 60 stays 60 while 256 would become 0.
    return time::pitchName(static_cast<std::uint8_t>(key & 0xFF));
}
int parsePitchText(std::string_view text) {
    return time::parsePitch(text, false);
}

void copySettingsColours() {
    const config::Configuration& settings = config::settingsFile.config;
    for (int i = 0; i < screen::kColourUseCount; ++i) {
        const auto role = static_cast<screen::ColourUse>(i);
        screen::setRoleColours(
            static_cast<screen::ColourUse>(i),
            {config::highlightedColour(settings, role), config::normalColour(settings, role),
             config::backgroundColour(settings, role)});
    }
}

}  // namespace

void installInteractionHooks() {
    copySettingsColours();
    // The hooks are matched by position. Now, From and Thru have the same signature, so swapping
    // them would still compile.
    screen::setTimeFieldHooks(
        {formatSongTime, parseSongTime, songTicks, nowTime, fromTime, thruTime});
    screen::setPitchFieldHooks({pitchText, parsePitchText, views::editKeyField});
}

}  // namespace tram::app
