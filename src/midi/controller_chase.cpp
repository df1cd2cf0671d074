#include "midi/controller_chase.h"

#include <algorithm>
#include <optional>

#include "mpu/mpu_commands.h"
#include "platform/foreground_hooks.h"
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

// A later time wins; on equal times the track searched last, but within one track the
// event met first, since the walk goes backwards through the playing order.
void consider(int trackIndex, const Track& track, const Event& e, std::int64_t time) {
    std::optional<int> kind = chasedKind(e);
    if (!kind) return;
    int channel = track.channel >= 0 && track.channel <= 15 ? track.channel : e.status & 0x0F;
    ChasedValue& v =
        controllerChase
            .channels[static_cast<std::size_t>(channel)][static_cast<std::size_t>(*kind)];
    if (v.isFound && (time < v.time || (time == v.time && v.track == trackIndex))) return;
    v = {true, time, trackIndex, static_cast<std::uint8_t>(e.data1 & 0x7F),
         static_cast<std::uint8_t>(e.data2 & 0x7F)};
}

// Every event that sounded before t, latest first. The prepared next index may lie past the
// first event that plays (it is already the pending message, or the pass has wrapped), so
// each event's sounding time decides: this pass from there back to its start, then, on a
// looping track, the whole pass before.
void searchTrack(int trackIndex, const Track& track, const TrackPlay& play, Tick t) {
    const Event* events = store::eventAddress(track.events);
    if (events == nullptr) return;
    const std::uint32_t count = track.events.count;
    auto walk = [&](std::uint32_t from, std::int64_t base) {
        for (std::uint32_t i = from; i > 0; --i) {
            std::int64_t time = std::int64_t{events[i - 1].time} + base + track.offset;
            if (time < 0 || time >= t) continue;
            consider(trackIndex, track, events[i - 1], time);
        }
    };
    walk(std::min<std::uint32_t>(play.nextIndex, count), play.loopBase);
    if (play.loopLength > 0 && play.loopBase >= play.loopLength)
        walk(count, std::int64_t{play.loopBase} - play.loopLength);
}

void sendFound() {
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        const ChannelChase& found = controllerChase.channels[channel];
        if (found[0].isFound) {
            std::uint8_t m[] = {static_cast<std::uint8_t>(0xC0 | channel), found[0].data1};
            mpu::mpuSendChannelMessage(m);
        }
        if (found[1].isFound) {
            std::uint8_t m[] = {static_cast<std::uint8_t>(0xE0 | channel), found[1].data1,
                                found[1].data2};
            mpu::mpuSendChannelMessage(m);
        }
        constexpr std::uint8_t kControllers[] = {1, 64, 7};
        for (int c = 0; c < 3; ++c) {
            const ChasedValue& v = found[static_cast<std::size_t>(2 + c)];
            if (!v.isFound) continue;
            std::uint8_t m[] = {static_cast<std::uint8_t>(0xB0 | channel), kControllers[c],
                                v.data2};
            mpu::mpuSendChannelMessage(m);
        }
    }
}

}  // namespace

void chaseControllers(const PlayState& state) {
    platform::showMessage(kSearching);
    controllerChase = {};
    for (int i = 0; i <= state.highestTrack; ++i) {
        const Track& track = store::trackTable.tracks[static_cast<std::size_t>(i)];
        if (store::isMuted(track) || store::isArchived(track)) continue;
        searchTrack(i, track, state.tracks[static_cast<std::size_t>(i)], state.startTime);
    }
    sendFound();
    platform::clearMessage();
}

}  // namespace tram::midi
