#include "platform/interrupt_line.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/error_report.h"
#include "platform/mpu_clock.h"
#include "platform/state_reset.h"
#include "platform/thread_name.h"

namespace tram::platform {

namespace {
constexpr std::string_view kModule = "mpuline";
constexpr int kMaxMaskDepth = 8;

struct InterruptLineState {
    InterruptService service = nullptr;
    InterruptAsserted asserted = nullptr;
    int depth = 0;          // guarded by the line lock
    bool pending = false;   // guarded by wakeLock: a signal the thread has not yet taken
    bool stopping = false;  // guarded by wakeLock
};

InterruptLineState line;
std::atomic<bool> threaded{false};  // a delivery thread runs
std::recursive_mutex lineLock;
std::mutex wakeLock;
std::condition_variable wake;
std::thread deliveryThread;
thread_local bool servicingHere = false;  // this thread runs the service from its own tick

// Runs the service while the source has bytes; the caller holds the line with depth counted.
void drain() {
    while (line.service && line.asserted && line.asserted()) line.service();
}

void deliverInline() {
    std::lock_guard hold(lineLock);
    if (line.depth != 0) return;  // masked, or called from inside the service itself
    ++line.depth;
    drain();
    --line.depth;
}

void deliveryLoop() {
    for (;;) {
        {
            std::unique_lock waitHold(wakeLock);
            wake.wait(waitHold, [] { return line.pending || line.stopping; });
            if (line.stopping) return;
            line.pending = false;
        }
        std::lock_guard hold(lineLock);
        ++line.depth;
        drain();
        --line.depth;
    }
}
}  // namespace

void setInterruptService(InterruptService service) {
    std::lock_guard hold(lineLock);
    line.service = service;
}

void setInterruptSource(InterruptAsserted asserted) {
    std::lock_guard hold(lineLock);
    line.asserted = asserted;
}

void maskInterruptLine() {
    lineLock.lock();
    ++line.depth;
    checkInvariant(line.depth <= kMaxMaskDepth, "interrupt mask nested too deep", kModule);
}

void unmaskInterruptLine() {
    if (!checkInvariant(line.depth > 0, "interrupt unmasked more often than masked", kModule))
        return;
    bool outermost = --line.depth == 0;
    lineLock.unlock();
    if (outermost) signalInterrupt();
}

int interruptMaskDepth() {
    std::lock_guard hold(lineLock);
    return line.depth;
}

void signalInterrupt() {
    if (!threaded) return deliverInline();
    if (servicingHere) return;  // the running drain looks at the source again before it ends
    {
        std::lock_guard hold(wakeLock);
        line.pending = true;
    }
    wake.notify_one();
}

void serviceInterruptAfterTick() {
    if (!threaded) return deliverInline();
    if (!lineLock.try_lock()) return signalInterrupt();
    if (line.depth != 0) {  // cannot happen for a thread that never masks; stay safe
        lineLock.unlock();
        return signalInterrupt();
    }
    ++line.depth;
    servicingHere = true;
    drain();
    servicingHere = false;
    --line.depth;
    lineLock.unlock();
}

void startInterruptDelivery(int realtimePriority) {
    if (threaded) return;
    {
        std::lock_guard hold(wakeLock);
        line.stopping = false;
        line.pending = true;  // deliver whatever already waits
    }
    threaded = true;
    deliveryThread = std::thread([realtimePriority] {
        nameThisThread("tram-deliver");
        if (realtimePriority > 0) promoteToRealtime(realtimePriority);
        deliveryLoop();
    });
}

void stopInterruptDelivery() {
    if (!threaded) return;
    {
        std::lock_guard hold(wakeLock);
        line.stopping = true;
    }
    wake.notify_one();
    if (deliveryThread.joinable()) deliveryThread.join();
    threaded = false;
}

namespace {
// A test that ends with the line still masked (a failed assertion between mask and unmask)
// must not leave the next test masked: the holder is this thread, so unlock what it holds.
void resetInterruptLine() {
    stopInterruptDelivery();
    while (line.depth > 0) {
        --line.depth;
        lineLock.unlock();
    }
    line.service = nullptr;
    line.asserted = nullptr;
}
TRAM_REGISTER_RESET(1000, resetInterruptLine);
}  // namespace

}  // namespace tram::platform
