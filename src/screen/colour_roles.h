// The colours each kind of screen area is drawn in, as the screens read them:
// highlighted foreground, normal foreground and background per role. Start-up
// copies them from the settings file; until then they are that file's defaults.
#pragma once
#include <array>
#include <cstdint>

namespace tram::screen {

// In the settings file's order.
enum class ColourUse : std::uint8_t {
    PullDownMenus,
    DialogBoxes,
    ViewsWindows,
    PositionWindow,
    BorderFrame,
    StatusWindow,
    ErrorMessage,
    HelpWindow,
};
inline constexpr int kColourUseCount = 8;

struct RoleColours {
    std::uint8_t highlighted = 7;  // PC colour 0-15 (bit 7 blink)
    std::uint8_t normal = 7;
    std::uint8_t background = 0;  // 0-7
};

// The settings file's defaults, also what the screens use before it is read.
inline constexpr std::array<RoleColours, kColourUseCount> kDefaultRoleColours{{
    {9, 7, 0},    // pull-down menus
    {9, 7, 0},    // dialog boxes
    {15, 3, 0},   // views windows
    {15, 15, 5},  // position window
    {0, 0, 5},    // border frame
    {15, 3, 0},   // status window
    {15, 15, 4},  // error message
    {14, 15, 1},  // help window
}};

struct ColourRolesState {
    std::array<RoleColours, kColourUseCount> roles = kDefaultRoleColours;
};

extern ColourRolesState colourRoles;
void resetColourRoles();

// Masked as the screens use them: foregrounds to 0-15, the background to 0-7.
void setRoleColours(ColourUse use, RoleColours colours);
RoleColours roleColours(ColourUse use);

}  // namespace tram::screen
