/*
 * Sounds one event at once through the interface and holds the caller until a key arrives.
 * auditionEvent first refuses what cannot be played, then applies the track's channel and, for a
 * Note, its key and velocity offsets before sending. The wait only looks at the head of the key
 * queue, so the key reported to the caller is still there to be read. A Note is silenced after
 * that wait, so its length is however long the user takes.
 */
#include "views/audition.h"

#include <array>
#include <span>

#include "mpu/mpu_commands.h"
#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "store/track_table.h"
#include "sysx/sysex_send.h"
#include "views/view_framework.h"

namespace tram::views {

namespace {

// The next key, left in the queue: the view's loop reads it again.
int waitForNextKey() {
    // Quit is tested first on each pass, so a quit request ends the wait even when no key comes.
    for (;;) {
        if (screen::isQuitRequested()) return platform::key_codes::Quit;
        const bool isWaiting = isKeyWaiting();
        if (isWaiting && !screen::keyboard.keys.empty()) return screen::keyboard.keys.front().code;
        if (isWaiting) return 0;  // a key put back by the command loop: not to be seen here
        waitOneIdleTick();
    }
}

void send(std::span<const std::uint8_t> message) {
    mpu::mpuSendChannelMessage(message);
}

}  // namespace

std::uint8_t auditionKey(int eventKey, int keyPlus) {
    const int key = (eventKey & 0x7F) + keyPlus;
    // The event's own key is reduced here, because the remainder of a negative sum would be
    // negative: key 5 with keyPlus -12 sums to -7 and plays 5.
    if (key < 0) return static_cast<std::uint8_t>((eventKey & 0x7F) % 12);
    // The result lies in 108-119: a sum of 130 leaves 10 and plays 118.
    if (key >= 128) return static_cast<std::uint8_t>(key % 12 + 108);
    return static_cast<std::uint8_t>(key);
}

std::uint8_t auditionVelocity(int eventVelocity, int velPlus) {
    const int velocity = (eventVelocity & 0x7F) + velPlus;
    // The floor is 1 because a Note On with velocity 0 means Note Off and would sound nothing.
    return static_cast<std::uint8_t>(velocity < 1 ? 1 : velocity > 127 ? 127 : velocity);
}

int auditionEvent(int track, const store::Event& event) {
    const int kind = event.status & 0xF0;
    // Of the statuses from 0xF0 up, only 0xF0 itself passes; anything below 0x80 is a data byte,
    // not a status.
    const bool isMessage = kind >= 0x80 && (kind != 0xF0 || event.status == 0xF0);
    if (isPlayingOrRecording() || !mpu::mpuPresent() || !isMessage) {
        screen::beep();
        return 0;
    }
    const store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(track & 0xFF)];
    // A negative track channel means none is forced, and the event's own low nibble is used.
    const int channel = t.channel >= 0 ? t.channel : (event.status & 0x0F);
    const auto status = static_cast<std::uint8_t>(kind | channel);
    const auto data1 = static_cast<std::uint8_t>(event.data1 & 0x7F);
    const auto data2 = static_cast<std::uint8_t>(event.data2 & 0x7F);
    std::array<std::uint8_t, 3> note{status, auditionKey(event.data1, t.keyPlus),
                                     auditionVelocity(event.data2, t.velPlus)};
    if (kind == 0x90) {
        send(note);
    } else if (kind == 0xF0) {
        sysx::sendSlot(event.data1);
    } else if (kind == 0xC0 || kind == 0xD0) {
        send(std::array<std::uint8_t, 2>{status, data1});
    } else {
        send(std::array<std::uint8_t, 3>{status, data1, data2});
    }
    const int next = waitForNextKey();
    if (kind == 0x90) {
        // Velocity 0 turns the same status and key into a Note Off, so the release matches the
        // shifted key that was sent.
        note[2] = 0;
        send(note);
    }
    return next;
}

}  // namespace tram::views
