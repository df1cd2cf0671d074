// Shared by the view tests: the headless screen with a mouse, the view window
// and the Track view open, and a script helper. Rows and columns are screen cells.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "store/track_table.h"
#include "support/headless_screen.h"
#include "views/track_view.h"
#include "views/view_framework.h"

namespace tram::test {

namespace keys = platform::key_codes;

struct TransportFlags {
    bool isPlaying = false;
};
inline TransportFlags& transport() {
    static TransportFlags t;
    return t;
}

class ViewTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen::initMouse();
        transport() = {};
        views::setViewHooks({[] { return transport().isPlaying; }, nullptr, nullptr});
        ASSERT_TRUE(views::createViewWindow());
        ASSERT_TRUE(views::openActiveView());
    }
    // Runs the view's loop over the scripted input until it returns a key the
    // view does not handle; the script should end with such a key.
    int runView() { return views::runActiveView(); }
    // The Track view row on screen for a window row (screen row + 2), columns 1-78.
    static std::string viewRow(int windowRow) {
        return screenRowText(views::kViewOriginRow + windowRow).substr(1, views::kViewColumns);
    }
    static store::Track& track(int t) {
        return store::trackTable.tracks[static_cast<std::size_t>(t)];
    }
};

}  // namespace tram::test
