/*
 * Checks that installInteractionHooks links the screen code to the song and the settings: typed
 * times are read in the song's meter, and dialog boxes take their colours from the settings file's
 * data. Each test installs the hooks itself, then looks at the result through the screen
 * functions.
 */
#include "app/interaction_hooks.h"

#include <gtest/gtest.h>

#include "config/settings_file.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "screen/colour_roles.h"
#include "screen/message.h"
#include "support/headless_screen.h"

namespace tram::app {
namespace {

namespace keys = platform::key_codes;

class InteractionHooks : public test::ScreenTest {};

TEST_F(InteractionHooks, TimeFieldsTypeInTheSongsMeter) {
    installInteractionHooks();
    screen::Window* w = screen::createWindow(3, 30, 5, 5);
    ASSERT_NE(w, nullptr);
    constexpr int kExits[] = {keys::Return};
    std::uint32_t t = 0;
    platform::scriptKeys("3.2.10");
    platform::scriptKey(keys::Return);
    EXPECT_EQ(screen::editTime({w, 1, 1, false, kExits}, t), keys::Return);
    // A fresh song is in 4/4 at 120 ticks per beat: measure 3, beat 2, tick 10.
    EXPECT_EQ(t, 2u * 480 + 120 + 10);
}

TEST_F(InteractionHooks, ScreensTakeTheSettingsColours) {
    config::settingsFile.config.colours[1] = {12, 14, 9};  // background beyond 7 is masked
    installInteractionHooks();
    const auto c = screen::roleColours(screen::ColourUse::DialogBoxes);
    EXPECT_EQ(c.highlighted, 12);
    EXPECT_EQ(c.normal, 14);
    // The mask keeps the low three bits: 9 is 1001 in binary, which leaves 001.
    EXPECT_EQ(c.background, 1);
}

}  // namespace
}  // namespace tram::app
