#include "midi/key_capture.h"

#include <array>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_mask.h"
#include "mpu/mpu_service.h"
#include "platform/state_reset.h"

namespace tram::midi {

KeyCaptureState keyCapture;

void resetKeyCapture() {
    stopKeyCapture();
    keyCapture = {};
}
// Before the driver, so the interface is still there to be told.
TRAM_REGISTER_RESET(190, resetKeyCapture);

namespace {

// In the interrupt service: a full buffer drops what comes (the reader resyncs on the
// next status byte).
void storeByte(std::uint8_t byte) {
    KeyCaptureState& k = keyCapture;
    if (k.bytes == nullptr || k.written >= kKeyCaptureBytes) return;
    k.bytes[k.written++] = byte;
}

int dataCount(std::uint8_t status) {
    return (status & 0xE0) == 0xC0 ? 1 : 2;
}

// One stored byte. The service hands over each unit as a timing byte, then an optional
// status, then the data; a mark (0xF8, 0xF9, 0xFC) or a dropped message ends a unit alone.
// Returns the key of a completed note-on with a velocity, else -1.
int readByte(std::uint8_t b) {
    KeyCaptureState& k = keyCapture;
    if (k.dataWanted > 0) {
        k.data[k.dataSeen++] = static_cast<std::uint8_t>(b & 0x7F);
        if (--k.dataWanted > 0) return -1;
        const bool isNote = (k.status & 0xF0) == 0x90 && k.data[1] != 0;
        return isNote ? k.data[0] : -1;
    }
    if (!k.isAfterTiming) {
        k.isAfterTiming = b != 0xF8;  // a bare 0xF8 is a timing overflow
        return -1;
    }
    k.isAfterTiming = false;
    if (b >= 0xF0) return -1;  // a mark
    if (b >= 0x80) {
        k.status = b;
    } else if (k.status < 0x80) {
        return -1;  // data with no status seen
    }
    k.dataWanted = dataCount(k.status);
    k.dataSeen = 0;
    if (b < 0x80) return readByte(b);
    return -1;
}

}  // namespace

bool startKeyCapture() {
    KeyCaptureState& k = keyCapture;
    if (k.isOn) return true;
    const store::Handle h = store::allocateBlock(kKeyCaptureBytes);
    if (h == store::kNoHandle) return false;
    k = {};
    k.buffer = h;
    k.bytes = static_cast<std::uint8_t*>(store::lockBlock(h));
    k.isOn = true;
    mpu::mpuClearRecordCounter();
    mpu::setRecordByteHandler(storeByte);
    mpu::mpuDataInStopMode(true);
    return true;
}

void stopKeyCapture() {
    KeyCaptureState& k = keyCapture;
    if (!k.isOn) return;
    mpu::mpuDataInStopMode(false);
    mpu::setRecordByteHandler(nullptr);  // takes the mask: no byte arrives after this
    store::unlockBlock(k.buffer);
    store::releaseBlock(k.buffer);
    k.buffer = store::kNoHandle;
    k.bytes = nullptr;
    k.isOn = false;
}

std::optional<int> takeCapturedNote() {
    KeyCaptureState& k = keyCapture;
    if (!k.isOn) return std::nullopt;
    std::array<std::uint8_t, kKeyCaptureBytes> copy{};
    std::uint16_t n = 0;
    {
        mpu::MpuMaskGuard mask;
        n = k.written;
        for (std::uint16_t i = 0; i < n; ++i) copy[i] = k.bytes[i];
        k.written = 0;
    }
    std::optional<int> key;
    for (std::uint16_t i = 0; i < n; ++i)
        if (const int played = readByte(copy[i]); played >= 0) key = played;
    return key;
}

}  // namespace tram::midi
