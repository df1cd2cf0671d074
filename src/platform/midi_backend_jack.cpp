/*
 * Exchanges MIDI with a JACK server, which moves data only inside a periodic process callback.
 * Outgoing messages pass through one ring buffer to that callback, which gives each a frame in the
 * cycle; incoming ones are stamped there and pass through a second ring to a reader thread that
 * calls the input handler. Times in the rings are on JACK's clock and are converted at the outer
 * ends. Setup creates ports and rings, then activates the client, then connects. Once the server
 * is gone, a shared flag keeps the other methods from making further client calls, save the final
 * close.
 */
#include "platform/midi_backend_jack.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/mpu_clock.h"
#include "platform/thread_name.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tram::platform {

namespace {
// 262144 bytes for each ring, with the headers counted in.
constexpr std::size_t kRingBytes = 1 << 18;
constexpr std::size_t kMaxEvent = 4096;  // longer exclusive messages go in pieces of this size

// What travels through the ring buffers ahead of the bytes.
struct EventHeader {
    std::int64_t micros;  // jack_get_time() microseconds
    std::uint32_t length;
};

// Replaces JACK's default printing of errors and notices, which would otherwise land on the
// terminal.
void quietJack(const char*) {}

// JACK's ring buffers work without locks for one writer and one reader each. Here out_ runs from
// the sending thread to the process callback and in_ from the callback to the reader, so send must
// not be called from two threads at once.
class JackBackend final : public MidiBackend {
  public:
    explicit JackBackend(MidiInputHandler input) : input_(input) {}
    ~JackBackend() override {
        // The client goes first: once it is closed the process callback no longer runs, and
        // nothing writes to the rings or the eventfd that are released below.
        if (client_) {
            // After a shutdown only the close is allowed on the client.
            if (!isServerGone_.load()) jack_deactivate(client_);
            jack_client_close(client_);
        }
        if (reader_.joinable()) {
            // Set before the write, so that the reader, once woken, finds it true at its next loop
            // test.
            stopping_ = true;
            std::uint64_t one = 1;
            [[maybe_unused]] auto w = write(wakeFd_, &one, sizeof one);
            reader_.join();
        }
        if (wakeFd_ >= 0) close(wakeFd_);
        if (out_) jack_ringbuffer_free(out_);
        if (in_) jack_ringbuffer_free(in_);
    }
    JackBackend(const JackBackend&) = delete;
    JackBackend& operator=(const JackBackend&) = delete;

    bool setUp(const std::string& port, bool forOutput) {
        jack_set_error_function(quietJack);
        jack_set_info_function(quietJack);
        jack_status_t status{};
        client_ = jack_client_open("trambelo", JackNoStartServer, &status);
        if (!client_) return false;
        // The server may alter the requested name when another client already has it, so the name
        // is asked for and not assumed.
        clientName_ = jack_get_client_name(client_);
        jack_on_info_shutdown(client_, onShutdown, this);
        // Ties the two clocks together once. If JACK's time reads 5000000 while clockMicros reads
        // 1200000, the offset is 3800000; send adds it and readLoop subtracts it.
        clockOffsetMicros_ = static_cast<std::int64_t>(jack_get_time()) - clockMicros();
        if (forOutput) {
            outPort_ = jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE,
                                          JackPortIsOutput, 0);
            out_ = jack_ringbuffer_create(kRingBytes);
            if (!outPort_ || !out_) return false;
        }
        if (input_) {
            inPort_ =
                jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
            in_ = jack_ringbuffer_create(kRingBytes);
            // Non-blocking, so that the process callback cannot be held up when it writes and the
            // reader cannot hang when it reads.
            wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (!inPort_ || !in_ || wakeFd_ < 0) return false;
            reader_ = std::thread([this] {
                nameThisThread("tram-jack-in");
                readLoop();
            });
        }
        // Activation starts the callbacks, so the ports and rings that process uses must exist by
        // now. Connecting has to wait until after it, because JACK connects only ports of active
        // clients.
        jack_set_process_callback(client_, processCallback, this);
        if (jack_activate(client_) != 0) return false;
        if (port.empty()) {
            connectFirstPeer(PortDirection::Out);
            connectFirstPeer(PortDirection::In);
        } else if (!connect(port)) {
            return false;
        }
        return true;
    }

    // Called by the clock thread: into the ring, placed at its frame by the process cycle.
    void send(std::span<const std::uint8_t> message, std::int64_t dueMicros,
              std::uint32_t) override {
        if (!out_ || isLost()) return;
        // Cuts the message into pieces with the same due time: 10000 bytes become 4096, 4096 and
        // 1808. An empty message writes nothing.
        for (std::size_t at = 0; at < message.size(); at += kMaxEvent) {
            std::size_t length = std::min(kMaxEvent, message.size() - at);
            EventHeader header{dueMicros + clockOffsetMicros_, static_cast<std::uint32_t>(length)};
            // Header and bytes are checked together, so a ring short of space does not receive a
            // header alone. The sender does not wait for room.
            if (jack_ringbuffer_write_space(out_) < sizeof header + length) return;
            jack_ringbuffer_write(out_, reinterpret_cast<const char*>(&header), sizeof header);
            jack_ringbuffer_write(out_, reinterpret_cast<const char*>(message.data() + at), length);
        }
    }

    void drain() override {
        if (!out_ || isServerGone_.load()) return;
        // Bounded, because the ring empties only while cycles run and a message due far ahead
        // stays in it. After 500 ms the wait ends either way.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (jack_ringbuffer_read_space(out_) > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // One more cycle, so the last events have left the port buffer.
        std::this_thread::sleep_for(std::chrono::microseconds(periodMicros_.load() * 2 + 1000));
    }

    BackendKind kind() const override { return BackendKind::Jack; }

    // Hardware MIDI ports are listed under "system" and count; only our own ports do not.
    std::vector<MidiPort> ports(PortDirection direction) const override {
        std::vector<MidiPort> found;
        jack_port_t* ours = ourPort(direction);
        // After a shutdown only the close is allowed on the client.
        if (!ours || isServerGone_.load()) return found;
        // Our output feeds other clients' inputs and our input is fed by their outputs, so the
        // flag is the opposite of our own side.
        const unsigned long flags =
            direction == PortDirection::Out ? JackPortIsInput : JackPortIsOutput;
        const char** names = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
        for (const char** n = names; n && *n; ++n) {
            jack_port_t* other = jack_port_by_name(client_, *n);
            // A port can vanish between the listing and this lookup, which then returns null.
            if (!other || jack_port_is_mine(client_, other)) continue;
            found.push_back({*n, *n, jack_port_connected_to(ours, *n) != 0, true});
        }
        // The list was allocated by JACK and has to go back through its own free function; it is
        // null when no port matched.
        if (names) jack_free(names);
        return found;
    }

    Result<Done> connectPort(PortDirection direction, const std::string& name) override {
        jack_port_t* ours = ourPort(direction);
        if (isServerGone_.load())
            return Error{kBackendCannotConnect, "the JACK server has stopped"};
        if (!ours || !jack_port_by_name(client_, name.c_str()))
            return Error{kBackendCannotConnect, "no JACK port " + name};
        // Reached only once the new port is known to exist, so a mistyped name leaves the old
        // connections in place. It cuts all connections of our port, which makes the new one a
        // replacement.
        jack_port_disconnect(client_, ours);
        const bool out = direction == PortDirection::Out;
        const int done = out ? jack_connect(client_, jack_port_name(ours), name.c_str())
                             : jack_connect(client_, name.c_str(), jack_port_name(ours));
        // EEXIST says the two ports are already connected, which is the wanted state.
        if (done != 0 && done != EEXIST)
            return Error{kBackendCannotConnect, "cannot connect to " + name};
        if (out) connectedTo_ = name;
        return Done{};
    }

    std::string describe() const override {
        std::string where = "the JACK server, client " + clientName_;
        if (!connectedTo_.empty()) where += ", connected to " + connectedTo_;
        return where;
    }

  private:
    jack_port_t* ourPort(PortDirection direction) const {
        return direction == PortDirection::Out ? outPort_ : inPort_;
    }

    void connectFirstPeer(PortDirection direction) {
        const auto found = ports(direction);
        if (const MidiPort* peer = firstPeer(found)) connectPort(direction, peer->name);
    }

    // Connects the port given at startup, letting its flags pick the direction. A port that fits
    // neither of ours, such as another client's output when we have no input, gives false and
    // makes setUp fail.
    bool connect(const std::string& port) {
        jack_port_t* other = jack_port_by_name(client_, port.c_str());
        if (!other) return false;
        int flags = jack_port_flags(other);
        bool ok = false;
        if (outPort_ && (flags & JackPortIsInput))
            ok = jack_connect(client_, jack_port_name(outPort_), port.c_str()) == 0;
        if (inPort_ && (flags & JackPortIsOutput))
            ok = jack_connect(client_, port.c_str(), jack_port_name(inPort_)) == 0 || ok;
        if (ok) connectedTo_ = port;
        return ok;
    }

    // From the server's thread when it stops or throws us out: nothing is heard from here
    // on, and the foreground says so once.
    static void onShutdown(jack_status_t, const char* reason, void* self) {
        auto* backend = static_cast<JackBackend*>(self);
        backend->isServerGone_.store(true);
        backend->markLost("the JACK server",
                          reason != nullptr && *reason != '\0' ? reason : "the server stopped");
    }

    // JACK takes a plain function with a context pointer, hence the static wrapper. A nonzero
    // return would make the server drop this client.
    static int processCallback(jack_nframes_t frames, void* self) {
        static_cast<JackBackend*>(self)->process(frames);
        return 0;
    }

    // Runs in JACK's realtime thread once per cycle, so what it calls must not lock, allocate or
    // wait; that is why the rings and the eventfd lie between it and the other threads.
    void process(jack_nframes_t frames) {
        jack_nframes_t cycleFrames = 0;
        jack_time_t cycleMicros = 0;
        jack_time_t nextMicros = 0;
        float period = 0;
        if (jack_get_cycle_times(client_, &cycleFrames, &cycleMicros, &nextMicros, &period) != 0)
            return;
        auto span = static_cast<std::int64_t>(nextMicros - cycleMicros);
        // The span is a divisor in placeOutput, so zero must not get through.
        if (span <= 0) return;
        // Published for drain, which measures its last wait by it.
        periodMicros_ = span;
        if (outPort_) placeOutput(frames, static_cast<std::int64_t>(cycleMicros), span);
        if (inPort_) takeInput(frames, static_cast<std::int64_t>(cycleMicros), span);
    }

    // One period of added latency: a message due at t goes out at the frame of t + period in
    // the cycle after, so its spacing survives exactly and no period jitter is added.
    void placeOutput(jack_nframes_t frames, std::int64_t cycleMicros, std::int64_t span) {
        void* buffer = jack_port_get_buffer(outPort_, frames);
        // JACK requires an output MIDI buffer to be cleared in each cycle before events are
        // written; otherwise the previous cycle's content could remain.
        jack_midi_clear_buffer(buffer);
        jack_nframes_t lastFrame = 0;
        std::array<std::uint8_t, kMaxEvent> bytes{};
        for (;;) {
            EventHeader header{};
            // Only peeked at, so a message that belongs to a later cycle stays whole in the ring.
            // It also holds back those behind it, so messages should be sent in order of due time.
            if (jack_ringbuffer_peek(out_, reinterpret_cast<char*>(&header), sizeof header) <
                sizeof header)
                return;
            // With 480 frames in 10000 microseconds, a message due at 1003000 and a cycle starting
            // at 1010000, this is 3000 * 480 / 10000 = frame 144. Due at 1010000, it would give
            // 480 and wait for the next cycle.
            std::int64_t offset = (header.micros + span - cycleMicros) * frames / span;
            if (offset >= static_cast<std::int64_t>(frames)) return;  // a later cycle's
            jack_ringbuffer_read_advance(out_, sizeof header);
            // The length fits the array because send, the only writer of this ring, cuts pieces to
            // kMaxEvent.
            jack_ringbuffer_read(out_, reinterpret_cast<char*>(bytes.data()), header.length);
            // A message that is already late has a negative offset and goes out at the first
            // frame.
            auto frame = static_cast<jack_nframes_t>(offset < 0 ? 0 : offset);
            if (frame < lastFrame) frame = lastFrame;  // events in a cycle may not go back
            lastFrame = frame;
            jack_midi_event_write(buffer, frame, bytes.data(), header.length);
        }
    }

    // Stamps each event by its frame. With a cycle starting at 1010000, a span of 10000 and 480
    // frames, an event at frame 240 arrived at 1010000 - 10000 + 5000 = 1005000.
    void takeInput(jack_nframes_t frames, std::int64_t cycleMicros, std::int64_t span) {
        void* buffer = jack_port_get_buffer(inPort_, frames);
        std::uint32_t count = jack_midi_get_event_count(buffer);
        for (std::uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t ev{};
            if (jack_midi_event_get(&ev, buffer, i) != 0) continue;
            // The cycle's frames arrived during the previous period.
            std::int64_t at =
                cycleMicros - span + static_cast<std::int64_t>(ev.time) * span / frames;
            EventHeader header{at, static_cast<std::uint32_t>(ev.size)};
            // An event that does not fit is skipped without waiting; a shorter one after it may
            // still find room.
            if (jack_ringbuffer_write_space(in_) < sizeof header + ev.size) continue;
            jack_ringbuffer_write(in_, reinterpret_cast<const char*>(&header), sizeof header);
            jack_ringbuffer_write(in_, reinterpret_cast<const char*>(ev.buffer), ev.size);
        }
        // One wake per cycle is enough however many events came, since the reader empties the ring
        // each time.
        if (count > 0) {
            std::uint64_t one = 1;
            [[maybe_unused]] auto w = write(wakeFd_, &one, sizeof one);
        }
    }

    void readLoop() {
        std::array<std::uint8_t, 1 << 16> bytes{};
        pollfd fd{wakeFd_, POLLIN, 0};
        while (!stopping_) {
            poll(&fd, 1, -1);  // the process callback and the destructor write the descriptor
            std::uint64_t count = 0;
            // Resets the eventfd counter before the ring is emptied. Events added during the
            // emptying raise it again, so the next poll returns at once and they are not left
            // lying.
            [[maybe_unused]] auto r = read(wakeFd_, &count, sizeof count);
            EventHeader header{};
            while (jack_ringbuffer_read(in_, reinterpret_cast<char*>(&header), sizeof header) ==
                   sizeof header) {
                std::size_t length = std::min<std::size_t>(header.length, bytes.size());
                jack_ringbuffer_read(in_, reinterpret_cast<char*>(bytes.data()), length);
                // Back on the clockMicros scale for the handler. The bytes are overwritten by the
                // next event, so the handler must copy what it keeps.
                input_({bytes.data(), length}, header.micros - clockOffsetMicros_);
            }
        }
    }

    MidiInputHandler input_;
    jack_client_t* client_ = nullptr;
    jack_port_t* outPort_ = nullptr;
    jack_port_t* inPort_ = nullptr;
    jack_ringbuffer_t* out_ = nullptr;
    jack_ringbuffer_t* in_ = nullptr;
    std::int64_t clockOffsetMicros_ = 0;  // jack_get_time() - clockMicros()
    // Written by the process callback and read by drain on another thread. It is zero until the
    // first cycle, when drain's last wait is just 1000 microseconds.
    std::atomic<std::int64_t> periodMicros_{0};
    std::string connectedTo_;
    std::string clientName_;
    // Set on JACK's shutdown thread and read by the others, hence atomic.
    std::atomic<bool> isServerGone_{false};
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread reader_;
};
}  // namespace

Result<std::unique_ptr<MidiBackend>> openJackBackend(const std::string& port,
                                                     MidiInputHandler input, bool forOutput) {
    auto backend = std::make_unique<JackBackend>(input);
    // On failure the backend is destroyed on return, and its destructor closes whatever setUp had
    // opened up to that point.
    if (!backend->setUp(port, forOutput))
        return Error{kBackendUnavailable,
                     port.empty() ? "no JACK server running" : "cannot connect to " + port};
    return std::unique_ptr<MidiBackend>(std::move(backend));
}

}  // namespace tram::platform
