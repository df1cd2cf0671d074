/*
 * Checks how a single event is sounded from a view: the key and velocity worked out from the
 * track's offsets, the messages sent, and the key that ends the sound. Because a sounding event
 * lasts until a key arrives, the tests script that key before they call auditionEvent, then
 * compare what was sent. One test takes the same path through the event view's own key loop, and
 * the last has no interface to send to.
 */
#include "views/audition.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/term_session.h"
#include "views/event_streams.h"
#include "views/event_view.h"
#include "views/mpu_view_fixture.h"

namespace tram::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::scriptKey;

TEST(AuditionNumbers, KeyAndVelocityStayInRange) {
    // Legend: event key, track offset, key sent.
    const int kKeys[][3] = {{60, 12, 72}, {5, -12, 5}, {120, 12, 108}, {127, 1, 116}, {0, 0, 0}};
    // A sum out of range moves by octaves instead of stopping at the limit: 5 - 12 = -7 goes up
    // one to 5, 127 + 1 = 128 down one to 116, and 120 + 12 = 132 down two to 108.
    for (const auto& k : kKeys) EXPECT_EQ(views::auditionKey(k[0], k[1]), k[2]) << k[0] << k[1];
    // Legend: event velocity, track offset, velocity sent.
    const int kVelocities[][3] = {{100, 50, 127}, {10, -20, 1}, {0, 0, 1}, {64, 0, 64}};
    // Velocity is clamped: 150 becomes 127 and -10 becomes 1. The floor is 1 because a note-on
    // with velocity 0 means note off.
    for (const auto& v : kVelocities)
        EXPECT_EQ(views::auditionVelocity(v[0], v[1]), v[2]) << v[0] << v[1];
}

class Audition : public MpuViewTest {};

TEST_F(Audition, ANoteSoundsOnTheForcedChannelUntilTheNextKeyWhichStaysWaiting) {
    track(4).channel = 2;
    track(4).keyPlus = 2;
    track(4).velPlus = -10;
    scriptKey('q');
    EXPECT_EQ(views::auditionEvent(4, {0, 0x90, 60, 100, 10}), 'q');
    // Channel 2 turns 0x90 into 0x92, and the offsets give 60 + 2 and 100 - 10. The note is ended
    // by a note-on with velocity 0.
    EXPECT_EQ(sentMessages(), (std::vector<Bytes>{{0x92, 62, 90}, {0x92, 62, 0}}));
    EXPECT_EQ(screen::readKey(), 'q');  // still there for the view's loop
}

TEST_F(Audition, OtherKindsSendTheirDataMaskedAndBadStatusesNothing) {
    // Legend: event status, data1, data2, what goes out.
    const struct {
        std::uint8_t status, data1, data2;
        Bytes sent;
    } kCases[] = {
        {0xB5, 7, 0xFF, {0xB5, 7, 0x7F}}, {0xC1, 0x85, 9, {0xC1, 5}}, {0xE0, 0, 64, {0xE0, 0, 64}},
        {0x81, 60, 0, {0x81, 60, 0}},     {0x40, 1, 2, {}},           {0xF3, 1, 0, {}},
    };
    for (const auto& c : kCases) {
        sink.sent.clear();
        scriptKey('x');
        views::auditionEvent(0, {0, c.status, c.data1, c.data2, 0});
        // Takes the key that auditionEvent leaves waiting, so that the next case starts with only
        // its own.
        screen::readKey();
        const std::vector<Bytes> want =
            c.sent.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{c.sent};
        EXPECT_EQ(sentMessages(), want) << int{c.status};
    }
}

TEST_F(Audition, RepeatedSpaceInTheEventViewStepsDownSoundingEachEvent) {
    views::setSpaceNotPlay(true);
    for (std::uint8_t key : {60, 64}) {
        store::EventList& list = track(0).events;
        // Inserting at count appends, and the times 600 and 640 rise with the key, so the list
        // stays sorted.
        ASSERT_TRUE(store::insertEvent(list, list.count, {key * 10u, 0x90, key, 80, 10}));
    }
    store::computeSongEnd();
    ASSERT_TRUE(views::switchView(views::kEventView));
    scriptKey(keys::Space);
    scriptKey(keys::Space);
    scriptKey(keys::F10);
    EXPECT_EQ(runView(), keys::F10);
    EXPECT_EQ(sentMessages(),
              (std::vector<Bytes>{{0x90, 60, 80}, {0x90, 60, 0}, {0x90, 64, 80}, {0x90, 64, 0}}));
    // The second Space ends the first note and F10 the second, so the cursor rests on the last
    // event sounded and not past it.
    EXPECT_EQ(views::cursorEvent()->data1, 64);
}

class AuditionWithoutInterface : public ViewTest {};

TEST_F(AuditionWithoutInterface, IsRefusedWithABeep) {
    // Beeps are counted in two places, so the sum rises whichever of them records this one. No key
    // is scripted: the refusal must return 0 without waiting.
    const int bells = headlessTerminal().bells + platform::bellCount();
    EXPECT_EQ(views::auditionEvent(0, {0, 0x90, 60, 100, 10}), 0);
    EXPECT_GT(headlessTerminal().bells + platform::bellCount(), bells);
}

}  // namespace
}  // namespace tram::test
