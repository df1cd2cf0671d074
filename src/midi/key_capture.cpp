#include "midi/key_capture.h"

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

int dataCount(std::uint8_t status) {
    return (status & 0xE0) == 0xC0 ? 1 : 2;
}

// One byte from the interrupt service. It hands over each unit as a timing byte, then an
// optional status, then the data; a mark (0xF8, 0xF9, 0xFC) or a dropped message ends a
// unit alone. Returns the key of a completed note-on with a velocity, else -1.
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

// In the interrupt service. With the buffer full the newest key takes the last place:
// the last key played is the one that counts.
void serviceByte(std::uint8_t byte) {
    KeyCaptureState& k = keyCapture;
    const int key = readByte(byte);
    if (key < 0 || k.bytes == nullptr) return;
    if (k.written == kKeyCaptureBytes) --k.written;
    k.bytes[k.written++] = static_cast<std::uint8_t>(key);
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
    mpu::setRecordByteHandler(serviceByte);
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
    mpu::MpuMaskGuard mask;
    if (k.written == 0) return std::nullopt;
    const int key = k.bytes[k.written - 1];
    k.written = 0;
    return key;
}

}  // namespace tram::midi
