// Capturing keys played on a MIDI keyboard while nothing plays or records (the
// key-number field's MIDI entry): the interface's stop-mode input on, its bytes
// read as messages by the interrupt service, and the key of each Note kept in a
// small heap block taken before capture starts (nothing allocates in the
// service). Off -> (startKeyCapture) on -> (stopKeyCapture, on every way out) off.
#pragma once
#include <cstdint>
#include <optional>

#include "store/heapmem.h"

namespace tram::midi {

inline constexpr std::uint16_t kKeyCaptureBytes = 64;

struct KeyCaptureState {
    store::Handle buffer = store::kNoHandle;  // locked while capture is on
    std::uint8_t* bytes = nullptr;            // the locked block
    std::uint16_t written = 0;                // keys the service stored, 0..kKeyCaptureBytes
    bool isOn = false;
    // The service's reading of the bytes: where the current message stands.
    std::uint8_t status = 0;  // running status of the message being read
    std::uint8_t data[2]{};
    int dataWanted = 0;  // data bytes still missing; 0 while between messages
    int dataSeen = 0;
    bool isAfterTiming = false;
};

extern KeyCaptureState keyCapture;
void resetKeyCapture();  // stops capture first

// Takes the buffer and switches the interface's stop-mode input on. False when the
// buffer cannot be had (nothing is switched on then).
bool startKeyCapture();
// Switches the input off and gives the buffer back. Does nothing while off.
void stopKeyCapture();
// The key of the last Note (a note-on with a velocity) captured since the last call, or
// nothing; the buffer starts empty again. Everything else played (clock, sensing,
// controllers) is read and dropped.
std::optional<int> takeCapturedNote();

}  // namespace tram::midi
