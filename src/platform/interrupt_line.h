// The interface's interrupt line. Masking is a recursive lock with a depth count (at most
// 8 deep); the service runs while the source has bytes and nobody holds the mask, so it is
// never re-entered and a masked interrupt is delivered, not lost, at the outermost unmask.
// Delivery is synchronous (inline after the call that raised it; tests) or by a thread.
// Lock order: this line's lock before the core's; the clock thread only ever tries this one.
#pragma once

namespace tram::platform {

using InterruptService = void (*)();
using InterruptAsserted = bool (*)();  // does the source have bytes waiting?

// Both take the line, so neither changes while the service runs.
void setInterruptService(InterruptService service);
void setInterruptSource(InterruptAsserted asserted);

void maskInterruptLine();
void unmaskInterruptLine();
// The calling thread's mask depth: 0 unless it holds the line (it waits while another does).
int interruptMaskDepth();

// The source may have new bytes: deliver them now when unmasked (synchronous mode) or wake
// the delivery thread. Safe from any thread that holds no core lock.
void signalInterrupt();
// The same from the clock's thread after a tick: when the line is free it runs the service
// right there, so a tick's bytes for the host cost no second thread's wake-up; masked or busy,
// it signals the delivery thread as above. Never waits for the line.
void serviceInterruptAfterTick();

// Starts the delivery thread at the given SCHED_FIFO priority (0: ordinary scheduling, or
// when the system refuses). Without it, delivery is synchronous.
void startInterruptDelivery(int realtimePriority);
void stopInterruptDelivery();

}  // namespace tram::platform
