// The interrupt line: the service runs only while unmasked, a masked interrupt is delivered
// at the outermost unmask and not lost, and the service is never re-entered, with
// synchronous delivery and with the delivery thread.
#include "platform/interrupt_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/test_state.h"

namespace tram::platform {
namespace {

std::atomic<int> waiting{0};  // bytes the fake source holds
std::atomic<int> served{0};
std::atomic<int> depth{0};
std::atomic<int> deepest{0};

void service() {
    int d = ++depth;
    if (d > deepest) deepest = d;
    // Raising the line again from inside the service must not re-enter it.
    signalInterrupt();
    if (waiting > 0) {
        --waiting;
        ++served;
    }
    --depth;
}

class InterruptLine : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        waiting = 0;
        served = 0;
        deepest = 0;
        setInterruptSource([] { return waiting > 0; });
        setInterruptService(service);
    }
    void TearDown() override {
        stopInterruptDelivery();
        setInterruptService(nullptr);
        setInterruptSource(nullptr);
        StateTest::TearDown();
    }
    static bool waitForServed(int count) {
        for (int i = 0; i < 500 && served < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return served == count;
    }
};

TEST_F(InterruptLine, SynchronousDeliveryWaitsForTheOutermostUnmask) {
    waiting = 3;
    maskInterruptLine();
    maskInterruptLine();
    signalInterrupt();
    EXPECT_EQ(served, 0);
    unmaskInterruptLine();
    EXPECT_EQ(served, 0);
    unmaskInterruptLine();
    EXPECT_EQ(served, 3);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(interruptMaskDepth(), 0);
}

TEST_F(InterruptLine, DeliveryThreadIsHeldOffByTheMask) {
    startInterruptDelivery(0);
    maskInterruptLine();
    waiting = 2;
    signalInterrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(served, 0) << "delivered while masked";
    unmaskInterruptLine();
    EXPECT_TRUE(waitForServed(2));
    waiting = 1;
    signalInterrupt();
    EXPECT_TRUE(waitForServed(3));
    EXPECT_EQ(deepest, 1);
}

}  // namespace
}  // namespace tram::platform
