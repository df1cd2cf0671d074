/*
 * Feeds scripted input to the event wait and checks which code comes back, which mouse event goes
 * with it and how many ticks pass. A test sets the event mask, queues input in the headless script
 * and then calls waitEvent; on kMouseEventCode the kind is read from lastMouseEvent. The tests
 * about sleep lengths put a RecordingSource in place of the script and must take it out again
 * before it goes out of scope. The remaining tests cover polling, the hooks, the mask stack,
 * quitting and waitTicks.
 */
#include "screen/events.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless_input.h"
#include "platform/input_source.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "support/test_state.h"

namespace tram::screen {
namespace {

namespace p = platform;

class EventsTest : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        // Tests that reset the mouse, or that bring their own source with a button, must call
        // initMouse again.
        initMouse();
    }
};

TEST_F(EventsTest, KeysOnlyMaskIgnoresTheMouse) {
    // The starting mask is keys alone, and the rest of the test depends on it, hence the ASSERT.
    ASSERT_EQ(eventMask(), kEventKey);
    p::scriptClick(4, 4);
    p::scriptIdle(2);
    p::scriptKeys("k");
    EXPECT_EQ(waitEvent(), 'k');
}

TEST_F(EventsTest, HeldButtonRepeatsOncePerTick) {
    setEventMask(kEventKey | kEventLeftPress);
    p::scriptMousePress(2, 5);
    p::scriptIdle(20);
    std::uint32_t previous = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(waitEvent(), kMouseEventCode);
        EXPECT_EQ(lastMouseEvent(), kEventLeftPress);
        // The first press has no earlier tick to compare with; from the second call on, exactly
        // one tick must lie between two repeats.
        if (i > 0) {
            EXPECT_EQ(readTicks(), previous + 1) << "call " << i;
        }
        previous = readTicks();
    }
}

TEST_F(EventsTest, ClickInOneReadIsSeenOnce) {
    setEventMask(kEventKey | kEventLeftPress);
    p::scriptClick(2, 5);
    // A button taken as still held would repeat during these ticks, and a second mouse code would
    // arrive before the 'n'.
    p::scriptIdle(3);
    p::scriptKeys("n");
    EXPECT_EQ(waitEvent(), kMouseEventCode);
    EXPECT_EQ(lastMouseEvent(), kEventLeftPress);
    EXPECT_EQ(waitEvent(), 'n');
}

TEST_F(EventsTest, KindsAreTestedInOrder) {
    // Both buttons down: the left press wins over the right one.
    setEventMask(kEventLeftPress | kEventRightPress);
    // The right button (1) goes down before the left (0), so the left press cannot win merely by
    // having arrived first.
    p::scriptMousePress(1, 1, 1);
    p::scriptMousePress(1, 1, 0);
    EXPECT_EQ(waitEvent(), kMouseEventCode);
    EXPECT_EQ(lastMouseEvent(), kEventLeftPress);
    // With only release and right press asked for, an idle left button gives release.
    resetMouse();
    initMouse();
    setEventMask(kEventLeftRelease | kEventRightPress);
    EXPECT_EQ(waitEvent(), kMouseEventCode);
    EXPECT_EQ(lastMouseEvent(), kEventLeftRelease);
}

TEST_F(EventsTest, MotionReportsTheDirection) {
    setEventMask(kEventMotion);
    p::scriptMouseMove(10, 10);
    EXPECT_EQ(waitEvent(), kMouseEventCode);
    EXPECT_EQ(lastMouseEvent(), kEventMotion);
    p::scriptMouseMove(8, 10);
    EXPECT_EQ(waitEvent(), kMouseEventCode);
    // The row goes from 10 to 8: two rows of 8 units each, upwards, make -16. The column stays at
    // 10, so X is 0.
    EXPECT_EQ(lastMotionY(), -16) << "two rows up";
    EXPECT_EQ(lastMotionX(), 0);
}

TEST_F(EventsTest, IdleHookRunsWhileNothingHappens) {
    // Static, so the lambda can reach it without a capture; it keeps its value if the test is
    // repeated in one process, hence the reset below.
    static int idleCalls;
    idleCalls = 0;
    setIdleHook([] { ++idleCalls; });
    p::scriptIdle(5);
    p::scriptKeys("z");
    EXPECT_EQ(waitEvent(), 'z');
    EXPECT_GE(idleCalls, 5);
    EXPECT_EQ(p::headlessInput.clock, 5u) << "one sleep per tick, no spinning";
}

// Records how long each wait may sleep (one wait is one tick); a key after three waits,
// and a left button held from the start when asked.
class RecordingSource final : public p::InputSource {
  public:
    explicit RecordingSource(bool holdsButton) : holdsButton_(holdsButton) {}
    // The flags make each item come once. The key depends on the number of waits, so a test gets
    // three recorded sleeps before it.
    void collect(std::vector<p::SourceItem>& out) override {
        if (holdsButton_ && !hasPressed_) {
            hasPressed_ = true;
            out.push_back({p::SourceItem::Kind::Mouse, {}, {p::MouseAction::Press, 0, 3, 3, 0}});
        }
        if (waits.size() >= 3 && !hasKeyed_) {
            hasKeyed_ = true;
            out.push_back({p::SourceItem::Kind::Key, {'k', 0}, {}});
        }
    }
    // Returns at once, so a timeout of -1 or 5000 costs the test no real time.
    void wait(int timeoutMs) override { waits.push_back(timeoutMs); }
    // Time is the number of waits so far: it stands still between waits and moves one tick per
    // wait, whatever timeout was asked for.
    p::Ticks ticks() override { return static_cast<p::Ticks>(waits.size()); }
    bool hasMouse() override { return holdsButton_; }
    std::vector<int> waits;

  private:
    bool holdsButton_;
    bool hasPressed_ = false;
    bool hasKeyed_ = false;
};

// At namespace scope because the delay hook is a lambda without captures.
int idleDelay = 0;

TEST_F(EventsTest, IdleDelayDecidesHowLongTheWaitSleeps) {
    struct Case {
        const char* label;
        bool hasDelayHook;
        int delay;
        int shortest, longest;  // of every wait
    };
    // A hook's -1 and 5000 reach the source unchanged, while 0 is raised to 1. Without a hook the
    // limit is one tick, 10'000 / 182 or about 54.9 ms, rounded up to 55.
    const Case cases[] = {
        {"until input", true, -1, -1, -1},
        {"the hook's time", true, 5000, 5000, 5000},
        {"never just a look", true, 0, 1, 1},
        {"without a hook, one tick", false, 0, 1, 55},
    };
    for (const Case& c : cases) {
        RecordingSource source(false);
        p::setInputSource(&source);
        idleDelay = c.delay;
        setIdleHook([] {});
        // The plus turns the lambda into a plain function pointer, which gives both arms of the
        // conditional a common type.
        setIdleDelayHook(c.hasDelayHook ? +[] { return idleDelay; } : nullptr);
        EXPECT_EQ(waitEvent(), 'k') << c.label;
        ASSERT_EQ(source.waits.size(), 3u) << c.label;
        for (int w : source.waits) {
            EXPECT_GE(w, c.shortest) << c.label;
            EXPECT_LE(w, c.longest) << c.label;
        }
        // The source is local to this pass, so it must be taken out before it is destroyed.
        p::setInputSource(nullptr);
    }
}

TEST_F(EventsTest, AHeldButtonWakesTheWaitNextTickWhateverTheIdleDelay) {
    RecordingSource source(true);
    p::setInputSource(&source);
    initMouse();
    setEventMask(kEventKey | kEventLeftPress);
    setIdleDelayHook([] { return -1; });
    EXPECT_EQ(waitEvent(), kMouseEventCode);
    // The press is there at the first read, so the first event needs no sleep; the single wait
    // counted below belongs to the repeat.
    EXPECT_TRUE(source.waits.empty());
    EXPECT_EQ(waitEvent(), kMouseEventCode) << "the next tick's repeat";
    ASSERT_EQ(source.waits.size(), 1u);
    EXPECT_GE(source.waits[0], 1);
    EXPECT_LE(source.waits[0], 55);
    p::setInputSource(nullptr);
}

// A held button is released after five seconds without a report, so no wait may sleep
// past that; here the key that comes after three waits is the release.
TEST_F(EventsTest, AHeldButtonLimitsTheSleepToItsReleaseAfterSilence) {
    RecordingSource source(true);
    p::setInputSource(&source);
    initMouse();
    setEventMask(kEventLeftRelease);
    setIdleDelayHook([] { return -1; });
    EXPECT_EQ(waitEvent(), kMouseEventCode);
    EXPECT_EQ(lastMouseEvent(), kEventLeftRelease);
    ASSERT_EQ(source.waits.size(), 3u);
    for (int w : source.waits) {
        EXPECT_GE(w, 1);
        // Ticks turned into milliseconds, plus one because the division rounds down: a single tick
        // would give 54 + 1 = 55.
        EXPECT_LE(w, static_cast<int>(kHeldWithoutReportTicks + 1) * 10'000 / 182 + 1);
    }
    p::setInputSource(nullptr);
}

TEST_F(EventsTest, PollEventConsumesNothing) {
    EXPECT_EQ(pollEvent(), 0);
    p::scriptKeys("a");
    // Polled twice on purpose: the key must still be waiting after the first poll, and it is
    // waitEvent that takes it.
    EXPECT_EQ(pollEvent(), 1);
    EXPECT_EQ(pollEvent(), 1);
    EXPECT_EQ(waitEvent(), 'a');
    EXPECT_EQ(pollEvent(), 0);
    setEventMask(kEventLeftPress);
    p::scriptClick(0, 0);
    EXPECT_EQ(pollEvent(), 1);
    EXPECT_EQ(waitEvent(), kMouseEventCode) << "the click is still there";
}

TEST_F(EventsTest, HooksReplaceTheKeyboard) {
    // With a peek that always reports a key, the code must come from the reader; 4242 is not in
    // any script.
    setKeyPeek([] { return 1; });
    setKeyReader([] { return 4242; });
    EXPECT_EQ(waitEvent(), 4242);
    setKeyPeek(nullptr);
    setKeyReader(nullptr);
    p::scriptKeys("b");
    EXPECT_EQ(waitEvent(), 'b');
}

TEST_F(EventsTest, MaskStackSavesEightAndCountsDeeperPushes) {
    setEventMask(1);
    // Saves 1, then 100 to 106, in the eight slots and leaves 107 as the current mask.
    for (int i = 0; i < 8; ++i) {
        pushEventMask();
        setEventMask(100 + i);
    }
    pushEventMask();  // ninth: counted, not saved
    setEventMask(999);
    popEventMask();
    EXPECT_EQ(eventMask(), 999) << "the counted-only level restores nothing";
    popEventMask();
    EXPECT_EQ(eventMask(), 106);
    // Seven pops bring back 105 down to 100 and finally the 1 saved first.
    for (int i = 0; i < 7; ++i) popEventMask();
    EXPECT_EQ(eventMask(), 1);
    popEventMask();  // nothing pushed: nothing happens
    EXPECT_EQ(eventMask(), 1);
}

TEST_F(EventsTest, QuitEndsAnyWait) {
    setEventMask(kEventMotion);
    p::scriptIdle(2);
    p::scriptQuit();
    // Quit comes through although the mask asks for motion alone, and it is not used up: the
    // second wait gets it too.
    EXPECT_EQ(waitEvent(), KeyCode::Quit);
    EXPECT_EQ(waitEvent(), KeyCode::Quit);
    EXPECT_TRUE(isQuitRequested());
}

TEST_F(EventsTest, DryScriptEndsInQuit) {
    EXPECT_EQ(waitEvent(), KeyCode::Quit);
    EXPECT_TRUE(p::headlessInput.hasRunDry);
}

TEST_F(EventsTest, WaitTicks) {
    waitTicks(0);
    EXPECT_EQ(p::headlessInput.waits, 0) << "0 returns at once";
    p::scriptIdle(100);
    waitTicks(5);
    EXPECT_EQ(readTicks(), 5u);
    // Input that comes meanwhile is taken in, not lost.
    p::headlessInput.script.clear();
    p::scriptIdle(1);
    p::scriptKeys("w");
    p::scriptIdle(10);
    waitTicks(3);
    EXPECT_EQ(keyWaiting(), 1);
    EXPECT_EQ(readKey(), 'w');
}

}  // namespace
}  // namespace tram::screen
