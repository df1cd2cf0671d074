// Sending the librarian's banks to the interface: one bank, every bank, the banks marked Auto
// (after a work file is loaded), and the banks playback queues from track placeholders. Each
// complete F0 ... F7 message goes out behind its own Want to Send System Message. With the
// slow-sending option every byte waits a whole timer tick after it is written, but only while
// nothing plays or records, and a key then ends the send.
#pragma once

namespace tram::sysx {

struct SysexSendState {
    bool isSlowSending = false;  // start-up option D
};
extern SysexSendState sysexSend;
void resetSysexSend();

void setSlowSysexSending(bool on);

// Beeps without an interface; an empty bank (or one outside 0-63) sends nothing. The
// message line tells what is being sent meanwhile. False when the send was cut short (the
// interface did not take a message, or a key ended a paced send).
bool sendSlot(int bank);
void sendAll();
// A bank playback queued from a track placeholder: sent when it holds bytes, else nothing.
void sendPlaybackBank(int bank);
void sendAutoSlots();

}  // namespace tram::sysx
