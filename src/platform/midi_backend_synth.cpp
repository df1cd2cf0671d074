/*
 * Plays MIDI through a software synthesizer, placing messages at their own frames of the audio
 * stream. The sending thread puts them, with their due times, into a ring; the audio driver's
 * callback takes them out and renders sound up to an event's frame before handing that event to
 * the synthesizer. The frame counters and the clock anchor belong to the callback alone, while the
 * latency is atomic because draining reads it from outside. Opening finds a sound font, starts the
 * first driver that works and only then loads the font.
 */
#include "platform/midi_backend_synth.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/mpu_clock.h"
#include "platform/soft_synth.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <jack/jack.h>
#include <jack/ringbuffer.h>

namespace tram::platform {

namespace {

// The largest message takes 65536 bytes plus its header, so three of them fit in these 262144
// bytes and a fourth does not.
constexpr std::size_t kRingBytes = 1 << 18;
// Since send refuses anything longer, the buffer reserved at this size never has to grow inside
// the callback.
constexpr std::size_t kMaxEvent = 1 << 16;
constexpr double kSampleRate = 48000.0;
// Audio drivers tried when TRAM_SYNTH_AUDIO names none.
constexpr const char* kDrivers[] = {"pipewire", "pulseaudio", "alsa", "jack"};
// When the audio callbacks drift this far from the frame clock (an overrun, a stall), the
// frame clock starts again from the callback's own time.
constexpr std::int64_t kResyncMicros = 100'000;

// The audio libraries' own complaints while drivers are tried would land on the terminal.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
void quietJack(const char*) {}

// Goes into the ring ahead of the message's bytes; the ring knows no message borders, so length is
// what tells the reader where the next header begins.
struct EventHeader {
    std::int64_t micros;  // clockMicros() when due
    std::uint32_t length;
};

class SynthBackend final : public MidiBackend {
  public:
    explicit SynthBackend(std::unique_ptr<SoftSynth> synth) : synth_(std::move(synth)) {
        exclusive_.reserve(kMaxEvent);  // the audio callback must not allocate
    }
    ~SynthBackend() override {
        // The driver goes first: its callback uses the ring and the synthesizer, so both must
        // outlive it.
        if (driver_ != nullptr) delete_fluid_audio_driver(driver_);
        if (ring_ != nullptr) jack_ringbuffer_free(ring_);
    }
    SynthBackend(const SynthBackend&) = delete;
    SynthBackend& operator=(const SynthBackend&) = delete;

    // After a false return it may be called again with another driver name, and the ring from the
    // earlier try is reused. The ring must exist before the driver, whose callback may run as soon
    // as the driver is created.
    bool start(const char* driver) {
        if (ring_ == nullptr) ring_ = jack_ringbuffer_create(kRingBytes);
        if (ring_ == nullptr) return false;
        fluid_settings_t* settings = synth_->settings();
        fluid_settings_setstr(settings, "audio.driver", driver);
        fluid_settings_setstr(settings, "audio.jack.id", "trambelo_synth");
        fluid_settings_setint(settings, "audio.jack.autoconnect", 1);
        fluid_settings_setint(settings, "audio.realtime-prio", 0);
        driver_ = new_fluid_audio_driver2(settings, audioCallback, this);
        if (driver_ == nullptr) return false;
        fluid_settings_getnum(settings, "synth.sample-rate", &sampleRate_);
        driverName_ = driver;
        return true;
    }

    // From the clock thread: due times go through the ring to the audio callback.
    void send(std::span<const std::uint8_t> message, std::int64_t dueMicros,
              std::uint32_t) override {
        if (message.empty() || message.size() > kMaxEvent) return;
        EventHeader header{dueMicros, static_cast<std::uint32_t>(message.size())};
        // Room is checked for header and bytes together, so a full ring drops the whole message
        // instead of leaving a header with no bytes behind it; the clock thread never waits.
        if (jack_ringbuffer_write_space(ring_) < sizeof header + message.size()) return;
        jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&header), sizeof header);
        jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(message.data()), message.size());
    }

    void drain() override {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (jack_ringbuffer_read_space(ring_) > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // An empty ring means the callback has taken the last event, not that it has been heard.
        // With 10 ms buffers the latency is 20 ms, so this sleeps 21 ms more.
        std::this_thread::sleep_for(std::chrono::microseconds(latencyMicros_.load() + 1000));
    }

    Result<Done> loadSoundFont() { return synth_->loadSoundFont(); }

    BackendKind kind() const override { return BackendKind::Synth; }
    std::string describe() const override {
        return "the built-in synthesizer (sound font " + synth_->soundFont() + ", audio through " +
               driverName_ + ")";
    }

  private:
    static int audioCallback(void* self, int len, int, float*[], int nout, float* out[]) {
        if (nout < 2) return FLUID_FAILED;
        static_cast<SynthBackend*>(self)->render(len, out[0], out[1]);
        return FLUID_OK;
    }

    // The frame clock: frame f of the stream sounds at anchor + f / rate. It is set from the
    // first callback and kept, so the placing of events inside buffers never jitters.
    std::int64_t bufferStartMicros(int len) {
        // Time is counted in frames, not read afresh: at 48000 Hz with 480-frame buffers, the
        // fourth buffer starts at anchor + 30000 µs even if its callback runs at 30700.
        const std::int64_t now = clockMicros();
        const auto periodMicros = static_cast<std::int64_t>(len * 1e6 / sampleRate_);
        if (anchorFrames_ < 0) {
            anchorMicros_ = now;
            anchorFrames_ = 0;
            streamFrames_ = 0;
            // One period for the callbacks' own lateness, one for the device.
            latencyMicros_ = 2 * periodMicros;
        }
        std::int64_t start =
            anchorMicros_ +
            static_cast<std::int64_t>(static_cast<double>(streamFrames_ - anchorFrames_) * 1e6 /
                                      sampleRate_);
        // The new anchor pairs the present time with the present frame count. The latency keeps
        // the value set from the first buffer's length.
        if (now - start > kResyncMicros || start - now > kResyncMicros) {
            anchorMicros_ = now;
            anchorFrames_ = streamFrames_;
            start = now;
        }
        return start;
    }

    // Fills exactly len frames. At 48000 Hz with 480-frame buffers, an event due 5 ms after this
    // buffer's start has offset (5000 + 20000) * 0.048 = 1200 and stays in the ring; two buffers
    // later its offset is 240, so 240 frames are rendered, the event is handled, and the other 240
    // follow.
    void render(int len, float* left, float* right) {
        const std::int64_t start = bufferStartMicros(len);
        const std::int64_t latency = latencyMicros_.load();
        int done = 0;
        std::array<std::uint8_t, 3> small{};
        for (;;) {
            EventHeader header{};
            // Peeking leaves the header in place, so an event that belongs to a later buffer is
            // found again by the next callback.
            if (jack_ringbuffer_peek(ring_, reinterpret_cast<char*>(&header), sizeof header) <
                sizeof header)
                break;
            const std::int64_t offset = static_cast<std::int64_t>(
                static_cast<double>(header.micros + latency - start) * sampleRate_ / 1e6);
            // Events are taken strictly in ring order: one that is due sooner but was sent later
            // waits behind this one.
            if (offset >= len) break;  // a later buffer's
            // A late event cannot go back into frames already rendered: offset -30 becomes 0, and
            // offset 100 becomes 240 once 240 frames are done.
            const int frame =
                std::clamp<int>(static_cast<int>(std::max<std::int64_t>(offset, 0)), done, len);
            if (frame > done) {
                synth_->renderFloat(frame - done, left + done, right + done);
                done = frame;
            }
            jack_ringbuffer_read_advance(ring_, sizeof header);
            if (header.length <= small.size()) {
                jack_ringbuffer_read(ring_, reinterpret_cast<char*>(small.data()), header.length);
                synth_->handle({small.data(), header.length});
            } else {
                // Stays within the capacity reserved by the constructor, so the resize does not
                // allocate.
                exclusive_.resize(header.length);
                jack_ringbuffer_read(ring_, reinterpret_cast<char*>(exclusive_.data()),
                                     header.length);
                synth_->handle(exclusive_);
            }
        }
        // Renders what follows the last event, or the whole buffer when there was none, so held
        // notes keep sounding.
        if (len > done) synth_->renderFloat(len - done, left + done, right + done);
        streamFrames_ += len;
    }

    std::unique_ptr<SoftSynth> synth_;
    fluid_audio_driver_t* driver_ = nullptr;
    jack_ringbuffer_t* ring_ = nullptr;
    std::string driverName_;
    std::vector<std::uint8_t> exclusive_;
    double sampleRate_ = kSampleRate;  // the driver's (a JACK server imposes its own)
    std::int64_t anchorMicros_ = 0;
    // Negative until the first callback sets the anchor.
    std::int64_t anchorFrames_ = -1;
    std::int64_t streamFrames_ = 0;
    std::atomic<std::int64_t> latencyMicros_{0};
};

}  // namespace

Result<std::unique_ptr<MidiBackend>> openSynthBackend(bool forOutput) {
    if (!forOutput) return Error{kBackendBadSpec, "the synthesizer receives nothing"};
    auto font = findSoundFont();
    if (!font) return Error{kBackendUnavailable, font.error().detail};
    auto synth = SoftSynth::open(*font, kSampleRate, false);
    if (!synth) return Error{kBackendUnavailable, synth.error().detail};
    auto backend = std::make_unique<SynthBackend>(std::move(*synth));
    snd_lib_error_set_handler(quietAlsa);
    jack_set_error_function(quietJack);
    jack_set_info_function(quietJack);
    // A JACK driver must never start a server of its own.
    setenv("JACK_NO_START_SERVER", "1", 0);
    const char* asked = std::getenv("TRAM_SYNTH_AUDIO");
    // An empty variable counts as unset. A named driver is the only one tried, with no fallback to
    // the list.
    const bool isAsked = asked != nullptr && *asked != '\0';
    std::vector<const char*> drivers;
    if (isAsked)
        drivers.push_back(asked);
    else
        drivers.assign(std::begin(kDrivers), std::end(kDrivers));
    for (const char* driver : drivers) {
        if (!backend->start(driver)) continue;
        // Silent until the font is in; reading it only now spares a start without audio.
        if (auto loaded = backend->loadSoundFont(); !loaded)
            return Error{kBackendUnavailable, loaded.error().detail};
        return std::unique_ptr<MidiBackend>(std::move(backend));
    }
    return Error{kBackendUnavailable,
                 isAsked ? std::string("the synthesizer cannot open audio through ") + asked
                         : std::string("the synthesizer found no audio output that opens")};
}

}  // namespace tram::platform
