/*
 * Renders a whole song to samples without waiting for real time. renderSong points the virtual
 * interface at a SynthSink, starts playback and then loops: it sends queued banks, renders the
 * length of one tick and advances the clock by that tick, which lets the engine send its next
 * messages into the synthesizer. The sink, the tick remainder and the growing sample buffer belong
 * to one renderSong call, so stopInterface must detach the sink before that call returns.
 */
#include "midi/song_render.h"

#include <algorithm>
#include <cstdlib>

#include "midi/play_state.h"
#include "midi/playback.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "platform/mpu_clock.h"
#include "platform/virtual_mpu.h"
#include "store/track_table.h"
#include "sysx/sysx_banks.h"
#include "time/markers.h"

namespace tram::midi {

namespace {

using namespace mpu;

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// All End must come within the song end plus the longest note and some slack.
constexpr std::uint32_t kSlackTicks = 0x10000 + 2000;

class SynthSink final : public platform::MidiOutSink {
  public:
    explicit SynthSink(platform::SoftSynth& synth) : synth_(synth) {}
    void send(std::span<const std::uint8_t> message, std::uint32_t) override {
        if (message.size() == 1 && message[0] >= 0xF8) return;  // clocks and real-time
        synth_.handle(message);
    }

  private:
    platform::SoftSynth& synth_;
};

// The banks the engine queued: each message of each straight to the synthesizer.
void sendQueuedBanks(platform::SoftSynth& synth) {
    for (int bank = takeQueuedBank(); bank >= 0; bank = takeQueuedBank()) {
        if (bank >= sysx::kBankCount) continue;
        auto data = sysx::bankData(bank);
        std::vector<std::uint8_t> bytes(data.begin(), data.end());
        std::size_t at = 0;
        // Cuts the bank into messages from 0xF0 through 0xF7. The bytes F0 01 F7 F0 02 F7 give two
        // messages, at 0 to 2 and 3 to 5; another byte where a 0xF0 is due, or a missing 0xF7,
        // ends the bank there.
        while (at < bytes.size() && bytes[at] == 0xF0) {
            auto end =
                std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), 0xF7);
            if (end == bytes.end()) break;
            const auto stop = static_cast<std::size_t>(end - bytes.begin()) + 1;
            synth.handle(std::span(bytes).subspan(at, stop - at));
            at = stop;
        }
    }
}

bool startInterface(SynthSink& sink) {
    clearMpuHandlers();
    platform::VirtualMpuOptions options;
    options.out = &sink;
    options.sendsMidiClock = false;
    platform::configureVirtualMpu(options);
    platform::resetVirtualMpu();
    useMpuPort(virtualMpuPort());
    return mpuInstall(2, 0x330) && mpuInit() && mpuSetClockToHostInterval(1) &&
           mpuSetRelativeTempo(0x40);
}

// Also cleans up after a start that failed halfway, hence the check for playback. The empty
// options at the end remove the pointer to the caller's sink.
void stopInterface() {
    if (isPlaying()) stopPlayback(false);
    clearMpuHandlers();
    resetMpuDriver();
    platform::configureVirtualMpu({});
}

// Frames of one tick at the interface's current period, the remainder carried in `carry`.
std::int64_t tickFrames(int rate, std::int64_t& carry) {
    // With 500,000,000 ns over 120 and 44100 frames a second, a tick lasts 183.75 frames: four
    // calls give 183, 184, 184 and 184, together exactly 735, where dropping the remainders would
    // lose three.
    const platform::TickPeriod period = platform::vmpuTickPeriod();
    const std::int64_t unit = period.denominator * kNanosPerSecond;
    carry += period.numeratorNanos * rate;
    const std::int64_t frames = carry / unit;
    carry -= frames * unit;
    return frames;
}

void render(platform::SoftSynth& synth, std::vector<std::int16_t>& out, std::int64_t frames) {
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(frames) * 2);
    synth.renderS16(static_cast<int>(frames), out.data() + at);
}

// The release: blocks until one is silent, at most the longest tail.
void renderTail(platform::SoftSynth& synth, std::vector<std::int16_t>& out, int rate) {
    const auto most = static_cast<std::int64_t>(kMostRenderTailSeconds * rate);
    for (std::int64_t done = 0; done < most; done += kRenderBlockFrames) {
        const std::int64_t frames = std::min<std::int64_t>(kRenderBlockFrames, most - done);
        render(synth, out, frames);
        const bool silent = std::all_of(out.end() - frames * 2, out.end(),
                                        [](std::int16_t s) { return std::abs(s) < kSilentPeak; });
        if (silent) return;
    }
}

}  // namespace

Result<RenderedSong> renderSong(platform::SoftSynth& synth, int rate) {
    RenderedSong song;
    SynthSink sink(synth);
    if (!startInterface(sink)) {
        stopInterface();
        return Error{1, "the virtual interface does not answer"};
    }
    time::setNow(0);
    if (!startPlayback(false)) {
        stopInterface();
        return Error{1, "playback does not start"};
    }
    // Widened to 64 bits before the addition, so the sum cannot wrap.
    const std::uint64_t limit = std::uint64_t{store::computeSongEnd()} + kSlackTicks;
    std::int64_t carry = 0;
    std::uint64_t tick = 0;
    for (; !allEnded() && tick < limit; ++tick) {
        sendQueuedBanks(synth);
        render(synth, song.samples, tickFrames(rate, carry));
        platform::manualAdvanceTicks(1);
    }
    // The last advance may have queued banks that the loop no longer reached.
    sendQueuedBanks(synth);
    // Read before stopInterface, which stops playback and resets the driver.
    const bool ended = allEnded();
    song.songFrames = song.frames();
    stopInterface();
    if (!ended) return Error{1, "the song did not come to its end"};
    renderTail(synth, song.samples, rate);
    return song;
}

}  // namespace tram::midi
