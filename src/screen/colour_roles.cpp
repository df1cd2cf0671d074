/*
 * Holds one table of colours indexed by role: setRoleColours masks what it stores, roleColours
 * hands back a copy, and a reset restores the defaults.
 */
#include "screen/colour_roles.h"

#include "platform/state_reset.h"

namespace tram::screen {

ColourRolesState colourRoles;

void resetColourRoles() {
    colourRoles = {};
}
TRAM_REGISTER_RESET(100, resetColourRoles);

void setRoleColours(ColourUse use, RoleColours colours) {
    // A foreground of 0x1F is stored as 15, a background of 9 as 1.
    colourRoles.roles[static_cast<std::size_t>(use)] = {
        static_cast<std::uint8_t>(colours.highlighted & 0x0F),
        static_cast<std::uint8_t>(colours.normal & 0x0F),
        static_cast<std::uint8_t>(colours.background & 0x07)};
}

RoleColours roleColours(ColourUse use) {
    return colourRoles.roles[static_cast<std::size_t>(use)];
}

}  // namespace tram::screen
