// The recording settings dialogs driven by keys on the headless screen: the punch region's
// refusal, the record filter stored into the driver with bit 7 cleared, the channels to
// record, and the channel table stored as track numbers.
#include "app/record_dialogs.h"

#include <gtest/gtest.h>

#include "mpu/mpu_service.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "store/song_settings.h"
#include "store/work_changed.h"
#include "support/headless_screen.h"

namespace tram::app {
namespace {

namespace keys = platform::key_codes;

class RecordDialogs : public test::ScreenTest {};

TEST_F(RecordDialogs, PunchRefusesOutAtOrBeforeIn) {
    store::songSettings.punchIn = 960;
    store::songSettings.punchOut = 960;
    platform::scriptKeys("e");          // Enabled
    platform::scriptKey(keys::Return);  // refused, and the dialog comes back
    platform::scriptKey(keys::Escape);
    punchInCommand();
    EXPECT_TRUE(test::wasReported("The out time must come after the in time."));
    EXPECT_EQ(store::songSettings.punchEnabled, 0);
    EXPECT_FALSE(store::isWorkChanged());
}

TEST_F(RecordDialogs, PunchAcceptsADisabledRegionAsItIs) {
    store::songSettings.punchIn = 960;
    store::songSettings.punchOut = 480;
    platform::scriptKey(keys::Return);
    punchInCommand();
    EXPECT_FALSE(test::wasReported("The out time must come after the in time."));
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(RecordDialogs, RecordFilterGoesToTheDriverWithBitSevenCleared) {
    platform::scriptKey(keys::AltB);  // B: Allow Note-ons off
    platform::scriptKey(keys::Return);
    recordFilterCommand();
    // 0xDB less bit 7 and less the note-ons.
    EXPECT_EQ(mpu::recordFilter(), 0x59);
    EXPECT_EQ(store::songSettings.recordFilter, 0x59);
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(RecordDialogs, MidiInStoresTheChannelsToRecord) {
    platform::scriptKey(keys::AltI);  // I: Record channel 9 off
    platform::scriptKey(keys::Return);
    midiInCommand();
    EXPECT_EQ(store::songSettings.recordChannels, 0xFEFF);
    EXPECT_EQ(store::songSettings.midiThru, 1);
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(RecordDialogs, ChannelTableKeepsItsTracksAcrossTheShownNumbers) {
    store::songSettings.channelTable[3] = 255;
    platform::scriptKeys("u");  // Use translation table
    platform::scriptKey(keys::Return);
    channelTableCommand();
    EXPECT_EQ(store::songSettings.useChannelTable, 1);
    EXPECT_EQ(store::songSettings.channelTable[3], 255);
    EXPECT_EQ(store::songSettings.channelTable[0], 0);
}

TEST_F(RecordDialogs, EscapeChangesNothing) {
    platform::scriptKey(keys::AltB);
    platform::scriptKey(keys::Escape);
    recordFilterCommand();
    EXPECT_EQ(mpu::recordFilter(), mpu::kDefaultRecordFilter);
    EXPECT_FALSE(store::isWorkChanged());
}

}  // namespace
}  // namespace tram::app
