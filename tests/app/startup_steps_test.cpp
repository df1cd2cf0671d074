/*
 * Runs the start-up steps on a headless screen and with a virtual MPU interface, then checks what
 * they left in the windows, the screen rows and the driver's command stream. The fixture performs
 * the steps that build the standing screen, in the order given there, and a test then repeats a
 * step or adds further ones. A step's result must test false for the test to go on. The interface
 * test puts a recording port between the driver and the virtual interface.
 */
#include "app/startup_steps.h"

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "app/options.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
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
    // A fatal failure in one of these steps ends SetUp, and gtest then skips the test body, so the
    // tests can rely on the windows being there.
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

TEST_F(StartupSteps, OptionBReachesTheViewsWhenTheTrackViewOpens) {
    EXPECT_FALSE(views::isSpaceSelecting());
    // The fixture opened this view with the option off. It is closed here so that openTheTrackView
    // can open it afresh with the changed flag.
    views::viewFramework.views[views::kTrackView]->close();
    startup.isSpaceNotPlay = true;
    ASSERT_FALSE(openTheTrackView());
    EXPECT_TRUE(views::isSpaceSelecting());
}

TEST_F(StartupSteps, ALoadsStatusTextsGoToTheMessageLine) {
    workfile::showLoadStatus("Not a Trambelo 2.0 file. . .");
    EXPECT_EQ(test::screenRowText(24).substr(0, 28), "Not a Trambelo 2.0 file. . .");
    workfile::showLoadStatus("");
    EXPECT_EQ(test::screenRowText(24).substr(0, screen::kTitleLine.size()), screen::kTitleLine);
}

// Every command byte the driver writes, passed on to the virtual interface.
class CommandLogPort final : public mpu::MpuPort {
  public:
    std::uint8_t readData() override { return mpu::virtualMpuPort().readData(); }
    void writeData(std::uint8_t b) override { mpu::virtualMpuPort().writeData(b); }
    std::uint8_t readStatus() override { return mpu::virtualMpuPort().readStatus(); }
    // The byte is logged and then forwarded, so the virtual interface still reacts to it. Data
    // bytes go through writeData, which keeps no log, so they do not show up in the expected list.
    void writeCommand(std::uint8_t c) override {
        commands.push_back(c);
        mpu::virtualMpuPort().writeCommand(c);
    }
    void setInterruptService(void (*s)()) override { mpu::virtualMpuPort().setInterruptService(s); }
    void maskLine() override { mpu::virtualMpuPort().maskLine(); }
    void unmaskLine() override { mpu::virtualMpuPort().unmaskLine(); }
    std::vector<std::uint8_t> commands;
};

// Start-up tells a found interface the whole re-initialisation list once the song's maps
// exist: tempo and meter at Now, tempo offset, thru, channels, timebase, clock, clock rate.
TEST_F(StartupSteps, AFoundInterfaceHearsTheWholeResyncList) {
    CommandLogPort port;
    mpu::useMpuPort(port);
    ASSERT_TRUE(mpu::mpuInstall(2, 0x330));
    ASSERT_FALSE(probeTheInterface());
    ASSERT_TRUE(startup.isMpuPresent);
    // Drops whatever install and the probe sent, leaving only the commands of the next two steps.
    port.commands.clear();
    ASSERT_FALSE(createTheTrackTable());
    ASSERT_FALSE(createTheMaps());
    const std::vector<std::uint8_t> expected = {0xE0, 0xE6, 0xE4, 0xE1, 0x89,
                                                0xEE, 0xEF, 0xC5, 0x80, 0xE7};
    std::vector<std::uint8_t> sent = port.commands;
    EXPECT_EQ(sent, expected);
    // The driver is reset and the virtual port put back while the local port still exists, as it
    // is destroyed when the body ends.
    mpu::resetMpuDriver();
    mpu::useMpuPort(mpu::virtualMpuPort());
}

TEST_F(StartupSteps, ALoadsPleaseWaitIsTheTransientBoxNotAStandingLine) {
    screen::showMessage("MIDI through the log");
    workfile::showLoadStatus(workfile::kPleaseWait);
    // The box is 13 characters wide and centred in 80 columns: (80 - 13) / 2 rounds down to column
    // 33.
    EXPECT_EQ(test::screenRowText(12).substr(33, 13), " please wait ");
    EXPECT_EQ(test::screenRowText(24).substr(0, 20), "MIDI through the log");
    screen::redrawScreen();
    EXPECT_EQ(test::screenRowText(12).find("please wait"), std::string::npos);
    EXPECT_EQ(test::screenRowText(24).find("please wait"), std::string::npos);
}

}  // namespace
}  // namespace tram::app
