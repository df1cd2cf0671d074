#include "midi/controller_chase.h"

#include <algorithm>
#include <optional>

#include "midi/foreground_hooks.h"
#include "midi/mpu_driver.h"
#include "platform/state_reset.h"

namespace tram::midi {

ControllerChaseState controllerChase;

void resetControllerChase() {
    controllerChase = {};
}
TRAM_REGISTER_RESET(200, resetControllerChase);

namespace {

using store::Event;
using store::Track;

constexpr std::string_view kSearching = "Patch/wheel/controller search-back. . .searching";

// Which remembered value an event stands for, if any.
std::optional<int> chasedKind(const Event& e) {
    switch (e.status >> 4) {
        case 0xC:
            return 0;
        case 0xE:
            return 1;
        case 0xB:
            switch (e.data1 & 0x7F) {
                case 1:
                    return 2;
                case 64:
                    return 3;
                case 7:
                    return 4;
                default:
                    return std::nullopt;
            }
        default:
            return std::nullopt;
    }
}

// The walk goes backwards in time, so within one track the first find is the latest; across
// tracks a later time wins, and on equal times the track searched last.
void consider(const Track& track, const Event& e, std::int64_t time) {
    std::optional<int> kind = chasedKind(e);
    if (!kind) return;
    int channel = track.channel >= 0 && track.channel <= 15 ? track.channel : e.status & 0x0F;
    ChasedValue& v =
        controllerChase
            .channels[static_cast<std::size_t>(channel)][static_cast<std::size_t>(*kind)];
    if (v.isFound && time < v.time) return;
    v = {true, time, static_cast<std::uint8_t>(e.data1 & 0x7F),
         static_cast<std::uint8_t>(e.data2 & 0x7F)};
}

// Every event that sounded before the track's prepared next event, latest first: this pass
// back to its start, then (looping) the pass before, from its end back to that same index.
void searchTrack(const Track& track, const TrackPlay& play) {
    const Event* events = store::eventAddress(track.events);
    if (events == nullptr) return;
    const std::uint32_t count = track.events.count;
    const std::uint32_t next = std::min<std::uint32_t>(play.nextIndex, count);
    auto walk = [&](std::uint32_t from, std::uint32_t to, std::int64_t base) {
        for (std::uint32_t i = from; i > to; --i) {
            std::int64_t time = std::int64_t{events[i - 1].time} + base + track.offset;
            if (time < 0) continue;
            consider(track, events[i - 1], time);
        }
    };
    walk(next, 0, play.loopBase);
    if (play.loopLength > 0 && play.loopBase >= play.loopLength)
        walk(count, next, std::int64_t{play.loopBase} - play.loopLength);
}

void sendFound() {
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        const ChannelChase& found = controllerChase.channels[channel];
        if (found[0].isFound) {
            std::uint8_t m[] = {static_cast<std::uint8_t>(0xC0 | channel), found[0].data1};
            mpuSendChannelMessage(m);
        }
        if (found[1].isFound) {
            std::uint8_t m[] = {static_cast<std::uint8_t>(0xE0 | channel), found[1].data1,
                                found[1].data2};
            mpuSendChannelMessage(m);
        }
        constexpr std::uint8_t kControllers[] = {1, 64, 7};
        for (int c = 0; c < 3; ++c) {
            const ChasedValue& v = found[static_cast<std::size_t>(2 + c)];
            if (!v.isFound) continue;
            std::uint8_t m[] = {static_cast<std::uint8_t>(0xB0 | channel), kControllers[c],
                                v.data2};
            mpuSendChannelMessage(m);
        }
    }
}

}  // namespace

void chaseControllers(const PlayState& state) {
    showMessage(kSearching);
    controllerChase = {};
    for (int i = 0; i <= state.highestTrack; ++i) {
        const Track& track = store::trackTable.tracks[static_cast<std::size_t>(i)];
        if (store::isMuted(track) || store::isArchived(track)) continue;
        searchTrack(track, state.tracks[static_cast<std::size_t>(i)]);
    }
    sendFound();
    clearMessage();
}

}  // namespace tram::midi
