/*
 * Turns the recorded byte stream into stored events, one byte at a time, through a small state
 * machine in recorderByte. Each unit brings a timing byte that moves currentTime on, then a status
 * or running status, then data; storeEvent appends the finished message at `written`. openNotes
 * links a stored note-on to its later note-off, which fills in the duration. The foreground calls
 * openTake, closeTake and then takeTakeList or discardTake, and shares liveRecord with the
 * interrupt service, so it changes the state under the mask while the recorder is open.
 */
#include "midi/live_record.h"

#include <algorithm>

#include "mpu/mpu_driver.h"
#include "mpu/mpu_mask.h"
#include "mpu/mpu_service.h"
#include "platform/foreground_wake.h"
#include "platform/state_reset.h"

namespace tram::midi {

LiveRecordState liveRecord;

namespace {

// A bare 0xF8 stands for this many ticks: a gap of 500 ticks arrives as 0xF8, 0xF8, 20.
constexpr Tick kOverflowTicks = 240;

int dataCount(std::uint8_t status) {
    return (status & 0xE0) == 0xC0 ? 1 : 2;
}

// Uses just the channel bits of the status, so a note-off 0x82 finds the slot its note-on 0x92
// opened: key 60 gives 2 * 128 + 60 = 316.
std::size_t noteSlot(std::uint8_t status, std::uint8_t key) {
    return static_cast<std::size_t>((status & 0x0F) * 128 + (key & 0x7F));
}

// setTakeTime may move the time back, so a start later than now gives 0 instead of wrapping; long
// notes stop at 65535.
std::uint16_t durationSince(Tick from) {
    const Tick now = liveRecord.currentTime;
    const Tick length = now > from ? now - from : 0;
    return static_cast<std::uint16_t>(std::min<Tick>(length, 0xFFFF));
}

void closeOpenNote(std::size_t slot) {
    std::uint16_t& index = liveRecord.openNotes[slot];
    if (index == kNoOpenNote) return;
    store::Event& e = liveRecord.events[index];
    e.duration = durationSince(e.time);
    index = kNoOpenNote;
}

bool storeEvent(std::uint8_t data1, std::uint8_t data2, std::uint16_t duration) {
    LiveRecordState& r = liveRecord;
    // A full take drops the event and leaves the state as it was.
    if (r.written >= r.capacity) return false;
    store::Event& e = r.events[r.written];
    e.time = std::min<Tick>(r.currentTime, store::kMaxEventTime);
    e.status = r.status;
    e.data1 = data1;
    e.data2 = data2;
    e.duration = duration;
    ++r.written;
    platform::wakeForeground();
    return true;
}

void secondDataByte(std::uint8_t byte) {
    LiveRecordState& r = liveRecord;
    const int kind = r.status & 0xF0;
    const bool isNoteOff = kind == 0x80 || (kind == 0x90 && byte == 0);
    if (isNoteOff) {
        // In step mode the note already has its fixed duration, so its release changes nothing.
        if (!r.stepMode) closeOpenNote(noteSlot(r.status, r.data1));
        return;
    }
    if (kind != 0x90) {
        storeEvent(r.data1, byte, 0);
        return;
    }
    if (r.stepMode) {
        storeEvent(r.data1, byte, r.stepDuration);
        return;
    }
    const std::size_t slot = noteSlot(r.status, r.data1);
    // The same key struck again without a note-off ends the earlier note here; otherwise its index
    // would be overwritten and its duration stay 0.
    closeOpenNote(slot);
    // Read before storeEvent moves `written` on, and remembered only if the event was stored, so a
    // slot never points past the take.
    const std::uint16_t index = r.written;
    if (storeEvent(r.data1, byte, 0)) r.openNotes[slot] = index;
}

void dataByte(std::uint8_t byte) {
    LiveRecordState& r = liveRecord;
    if (r.dataLeft > 0) --r.dataLeft;
    if (r.dataLeft > 0) {
        r.data1 = byte & 0x7F;
        r.parseState = 3;
        return;
    }
    // State 3 means a first byte is waiting in data1; a one-byte message comes here still in state
    // 2.
    if (r.parseState == 3)
        secondDataByte(byte & 0x7F);
    else
        storeEvent(byte & 0x7F, 0, 0);  // program change, channel after-touch
    r.parseState = 0;
}

void afterTiming(std::uint8_t byte) {
    LiveRecordState& r = liveRecord;
    if (byte == 0xFC) {
        r.dataEnded = true;
        r.parseState = 0;
        platform::wakeForeground();
        return;
    }
    if (byte >= 0xF0) {  // 0xF8 no operation, 0xF9 measure end: the time stands
        r.parseState = 0;
        return;
    }
    if (byte >= 0x80) {
        r.status = byte;
        r.dataLeft = static_cast<std::uint16_t>(dataCount(byte));
        r.parseState = 2;
        return;
    }
    if (r.status < 0x80) {  // data with no status: nothing to store
        r.parseState = 0;
        return;
    }
    // Running status: this byte is already the first data byte, so the count is set up again
    // before it is handed on.
    r.dataLeft = static_cast<std::uint16_t>(dataCount(r.status));
    r.parseState = 2;
    dataByte(byte);
}

}  // namespace

void resetLiveRecord() {
    if (liveRecord.parseState != kTakeClosed) closeTake();
    discardTake();
    liveRecord = {};
    // The cleared array holds zeros, and 0 is a valid event index.
    liveRecord.openNotes.fill(kNoOpenNote);
}
TRAM_REGISTER_RESET(250, resetLiveRecord);

std::uint32_t takeCapacity(std::uint32_t trackEvents) {
    const std::uint32_t room = store::eventCapacity(store::Room::LargestBlock);
    const std::uint32_t left =
        trackEvents < store::kMaxEventCount ? store::kMaxEventCount - trackEvents : 0;
    return std::min(room, left);
}

bool openTake(Tick start, std::uint32_t capacity, bool stepMode, std::uint16_t stepDuration) {
    if (liveRecord.parseState != kTakeClosed) closeTake();
    discardTake();
    capacity = std::min<std::uint32_t>(capacity, store::kMaxEventCount);
    store::EventList take;
    if (store::allocateEventList(take, capacity) == nullptr) return false;
    auto* events = static_cast<store::Event*>(store::lockBlock(take.handle));
    if (events == nullptr) {
        store::releaseEventList(take);
        return false;
    }
    mpu::MpuMaskGuard mask;
    LiveRecordState& r = liveRecord;
    r = {};
    r.openNotes.fill(kNoOpenNote);
    r.take = take;
    r.take.count = 0;
    r.events = events;
    r.capacity = static_cast<std::uint16_t>(capacity);
    r.currentTime = start;
    // Lets a first message that arrives without a status byte be read.
    r.status = mpu::mpuDriver.runningStatus;
    r.stepMode = stepMode;
    r.stepDuration = stepDuration;
    // Last, once all the fields the recorder uses are set.
    r.parseState = 0;
    return true;
}

void setTakeTime(Tick time, std::uint16_t stepDuration) {
    mpu::MpuMaskGuard mask;
    liveRecord.currentTime = time;
    liveRecord.stepDuration = stepDuration;
}

void recorderByte(std::uint8_t byte) {
    LiveRecordState& r = liveRecord;
    switch (r.parseState) {
        case 0:
            // In step mode the time moves through setTakeTime alone.
            if (!r.stepMode) r.currentTime += byte == 0xF8 ? kOverflowTicks : byte;
            // A bare 0xF8 is a unit of its own: the next byte is a timing byte again.
            if (byte != 0xF8) r.parseState = 1;
            return;
        case 1:
            return afterTiming(byte);
        case 2:
        case 3:
            if (byte >= 0x80) {  // a unit cut short: start afresh
                r.parseState = 0;
                // The state is now 0, so the byte is taken as a timing byte and the call goes no
                // deeper.
                return recorderByte(byte);
            }
            return dataByte(byte);
        default:
            return;
    }
}

bool takeFull() {
    return liveRecord.parseState != kTakeClosed && liveRecord.written >= liveRecord.capacity;
}
bool takeDataEnded() {
    return liveRecord.dataEnded;
}
std::uint16_t takeWritten() {
    return liveRecord.written;
}

std::uint16_t closeTake() {
    {
        mpu::MpuMaskGuard mask;
        // From here the recorder ignores bytes, so the walk over all the slots can run with
        // interrupts on.
        liveRecord.parseState = kTakeClosed;
    }
    LiveRecordState& r = liveRecord;
    if (r.events == nullptr) return 0;
    if (!r.stepMode)
        for (std::size_t slot = 0; slot < r.openNotes.size(); ++slot) closeOpenNote(slot);
    r.openNotes.fill(kNoOpenNote);
    // After the open notes are closed, since that writes into the locked block.
    store::unlockBlock(r.take.handle);
    r.events = nullptr;
    r.take.count = r.written;
    return r.written;
}

bool takeTakeList(store::EventList& out) {
    LiveRecordState& r = liveRecord;
    out = {};
    if (r.events != nullptr || r.take.handle == store::kNoHandle) return false;
    // An empty take counts as success, with an empty list in `out`.
    if (r.written == 0) {
        discardTake();
        return true;
    }
    if (store::resizeEventList(r.take, r.written) == nullptr) {
        discardTake();
        return false;
    }
    out = r.take;
    // The caller owns the block now; forgetting it here keeps a later discardTake from freeing it.
    r.take = {};
    return true;
}

void discardTake() {
    LiveRecordState& r = liveRecord;
    if (r.events != nullptr) return;  // still open
    store::releaseEventList(r.take);
    r.take = {};
}

}  // namespace tram::midi
