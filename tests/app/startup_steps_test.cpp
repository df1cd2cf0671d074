#include "app/startup_steps.h"

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "screen/message.h"
#include "screen/status_window.h"
#include "support/headless_screen.h"
#include "views/position_window.h"
#include "views/view_framework.h"
#include "workfile/load_status.h"

namespace tram::app {
namespace {

class StartupSteps : public test::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_FALSE(selectMusicalTime());
        ASSERT_FALSE(createTheStandingWindows());
        ASSERT_FALSE(createTheMenuBar());
        ASSERT_FALSE(initialiseTheStatusWindow());
        ASSERT_FALSE(drawTheMarkers());
        ASSERT_FALSE(openTheTrackView());
    }
};

TEST_F(StartupSteps, StandingWindowsSitWhereTheScreenExpectsThem) {
    const screen::Window* view = views::viewWindow();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->originRow, 2);
    EXPECT_EQ(view->originColumn, 1);
    ASSERT_NE(screen::statusWindow.window, nullptr);
    EXPECT_EQ(screen::statusWindow.window->originRow, 19);
    ASSERT_NE(views::positionWindow.window, nullptr);
    EXPECT_EQ(views::positionWindow.window->originRow, 22);
    EXPECT_EQ(test::screenRowText(0).substr(0, 10), "  File  Re");
    EXPECT_EQ(test::screenRowText(24).substr(0, 8), "Trambelo");
}

TEST_F(StartupSteps, ALoadsStatusTextsGoToTheMessageLine) {
    workfile::showLoadStatus("Not a Trambelo 2.0 file. . .");
    EXPECT_EQ(test::screenRowText(24).substr(0, 28), "Not a Trambelo 2.0 file. . .");
    workfile::showLoadStatus("");
    EXPECT_EQ(test::screenRowText(24).substr(0, screen::kTitleLine.size()), screen::kTitleLine);
}

}  // namespace
}  // namespace tram::app
