/*
 * Carries MIDI to and from the ALSA sequencer as one of its clients. openAlsaBackend opens the
 * handle and passes it to an AlsaBackend, whose setUp has to succeed before the backend is handed
 * out. Outgoing bytes become sequencer events in queueEvent and leave with a drain, to whoever is
 * subscribed to the output port. A reader thread decodes incoming events for the input handler and
 * also picks up the system client's notice that the destination is gone. Sending, listing and
 * reconnecting use the same handle and take turns through sendLock_.
 */
#include "platform/midi_backend_alsa.h"

#include <array>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mpu_clock.h"
#include "platform/thread_name.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tram::platform {

namespace {
constexpr std::size_t kDecodeBuffer = 65536;  // one received exclusive message, whole

// The library prints its own complaints (no /dev/snd/seq) to stderr; the caller says in one
// line where MIDI went instead.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Owns the sequencer handle from construction on, so a setUp that stops halfway needs no cleanup
// of its own. Numbers start at -1 and pointers at null, which tells the destructor and the other
// methods what was not created.
class AlsaBackend final : public MidiBackend {
  public:
    AlsaBackend(snd_seq_t* seq, MidiInputHandler input) : seq_(seq), input_(input) {}
    ~AlsaBackend() override {
        // The reader sits in poll without a timeout, so only the eventfd wakes it for the stop. It
        // has to be joined before the decoder and the handle it works with are released.
        if (reader_.joinable()) {
            std::uint64_t one = 1;
            [[maybe_unused]] auto w = write(stopFd_, &one, sizeof one);
            reader_.join();
        }
        if (stopFd_ >= 0) close(stopFd_);
        if (encoder_) snd_midi_event_free(encoder_);
        if (decoder_) snd_midi_event_free(decoder_);
        snd_seq_close(seq_);
    }
    AlsaBackend(const AlsaBackend&) = delete;
    AlsaBackend& operator=(const AlsaBackend&) = delete;

    // Creates the ports first, then the connections, then the thread that reads from them. A named
    // destination that cannot be parsed or connected makes this false; with an empty one, a
    // direction that finds no peer is no failure.
    bool setUp(const std::string& destination, bool forOutput) {
        snd_seq_set_client_name(seq_, "Trambelo");
        client_ = snd_seq_client_id(seq_);
        if (forOutput) {
            // The capabilities are seen from the other side: peers read from this port and may
            // subscribe to it, which makes it our output.
            outPort_ = snd_seq_create_simple_port(
                seq_, "MIDI Out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
            // 256 bytes are plenty here, because queueEvent takes exclusive messages past the
            // encoder.
            if (outPort_ < 0 || snd_midi_event_new(256, &encoder_) < 0) return false;
        }
        if (input_ && !setUpInput()) return false;
        if (destination.empty()) {
            connectFirstPeer(PortDirection::Out);
            connectFirstPeer(PortDirection::In);
        } else {
            snd_seq_addr_t addr{};
            // Accepts a numeric address such as 20:0 as well as a client name, and fills in the
            // numbers the connect calls need.
            if (snd_seq_parse_address(seq_, &addr, destination.c_str()) < 0) return false;
            if (forOutput && snd_seq_connect_to(seq_, outPort_, addr.client, addr.port) < 0)
                return false;
            // Kept for the output side alone, since it is the address that isDestinationGone
            // compares announcements with.
            if (forOutput) destinationAddress_ = addr;
            if (input_ && snd_seq_connect_from(seq_, inPort_, addr.client, addr.port) < 0)
                return false;
            destination_ = destination;
        }
        // The sequencer announces ports and clients that go away on its system port: the
        // reader watches for the destination among them.
        const bool watches = forOutput && destinationAddress_.client != 0 &&
                             snd_seq_connect_from(seq_, announcePort(), SND_SEQ_CLIENT_SYSTEM,
                                                  SND_SEQ_PORT_SYSTEM_ANNOUNCE) >= 0;
        // With neither input nor a destination to watch there is no thread, and the destructor
        // then has nothing to join.
        if (input_ || watches) {
            stopFd_ = eventfd(0, EFD_CLOEXEC);
            reader_ = std::thread([this] {
                nameThisThread("tram-alsa-in");
                readLoop();
            });
        }
        return true;
    }

    // The due time is not used: the event leaves during this call, so the caller must call at the
    // moment the message is meant to go out.
    void send(std::span<const std::uint8_t> message, std::int64_t, std::uint32_t) override {
        std::lock_guard hold(sendLock_);
        if (queueEvent(message)) snd_seq_drain_output(seq_);
    }

    // A tick's events go to the sequencer's output buffer, then leave with one drain.
    void sendBatch(std::span<const MidiMessage> messages, std::int64_t) override {
        std::lock_guard hold(sendLock_);
        bool queued = false;
        // queueEvent stands on the left so that it runs for each message; with the operands
        // swapped, the first success would short-circuit the rest of the batch away.
        for (const MidiMessage& m : messages) queued = queueEvent(m.bytes) || queued;
        // An exclusive message late in the batch may have emptied the buffer already. The flag is
        // still true then, and the drain simply finds nothing to write.
        if (queued) snd_seq_drain_output(seq_);
    }

    void drain() override {
        std::lock_guard hold(sendLock_);
        snd_seq_drain_output(seq_);
    }

    BackendKind kind() const override { return BackendKind::Alsa; }

    std::vector<MidiPort> ports(PortDirection direction) const override {
        std::vector<MidiPort> found;
        const int ours = ourPort(direction);
        if (ours < 0) return found;
        // Again seen from the peer: to receive our output it must be writable and open to
        // subscriptions, to feed our input it must be readable and open to them.
        const unsigned wanted = direction == PortDirection::Out
                                    ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
                                    : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        snd_seq_client_info_t* client = nullptr;
        snd_seq_port_info_t* port = nullptr;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        // Starting from -1 makes the query return the lowest client number first. The port query
        // is reset to -1 for each client for the same reason.
        snd_seq_client_info_set_client(client, -1);
        // isSubscribed is called further down under this lock and so does not take it; a
        // std::mutex must not be locked twice by one thread.
        std::lock_guard hold(sendLock_);
        while (snd_seq_query_next_client(seq_, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            if (id == 0 || id == client_) continue;
            const std::string clientName = snd_seq_client_info_get_name(client);
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(seq_, port) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(port);
                // Comparing with the whole mask demands both bits; a port that is writable but
                // takes no subscriptions is passed over.
                if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) continue;
                const int number = snd_seq_port_info_get_port(port);
                const snd_seq_addr_t other{static_cast<unsigned char>(id),
                                           static_cast<unsigned char>(number)};
                // The first text can be given back to connectPort, the second is for reading.
                // Client 20 called Synth with a port 0 called Main gives "Synth:0" and "Synth:
                // Main (20:0)".
                found.push_back({clientName + ":" + std::to_string(number),
                                 clientName + ": " + snd_seq_port_info_get_name(port) + " (" +
                                     std::to_string(id) + ":" + std::to_string(number) + ")",
                                 isSubscribed(direction, other),
                                 isAlsaPeer(id, clientName, client_)});
            }
        }
        return found;
    }

    // The name is resolved before anything is cut, so an unknown port leaves the present
    // connections alone. The old subscriptions then go before the new one is made, so the peer is
    // replaced and not added to.
    Result<Done> connectPort(PortDirection direction, const std::string& name) override {
        const int ours = ourPort(direction);
        snd_seq_addr_t addr{};
        std::lock_guard hold(sendLock_);
        if (ours < 0 || snd_seq_parse_address(seq_, &addr, name.c_str()) < 0)
            return Error{kBackendCannotConnect, "no ALSA port " + name};
        disconnectAll(direction);
        const int done = direction == PortDirection::Out
                             ? snd_seq_connect_to(seq_, ours, addr.client, addr.port)
                             : snd_seq_connect_from(seq_, ours, addr.client, addr.port);
        if (done < 0) return Error{kBackendCannotConnect, "cannot connect to " + name};
        if (direction == PortDirection::Out) {
            // The destination whose going away the announcements are watched for.
            destinationAddress_ = addr;
            destination_ = name;
            clearLoss();
        }
        return Done{};
    }

    std::string describe() const override {
        // A client without an output port is shown by its input port instead.
        std::string where = "the ALSA sequencer, client Trambelo (" + std::to_string(client_) +
                            ":" + std::to_string(outPort_ < 0 ? inPort_ : outPort_) + ")";
        if (!destination_.empty()) where += ", connected to " + destination_;
        return where;
    }

  private:
    // Into the output buffer; a full buffer is drained first. False when nothing waits in it.
    // A destination that went away takes nothing more.
    bool queueEvent(std::span<const std::uint8_t> message) {
        if (outPort_ < 0 || message.empty() || isLost()) return false;
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        // A first byte below 0x80 is a data byte, meaning a later piece of an exclusive message
        // sent in parts. The encoder could not place it without the leading 0xF0. So 0xF0 and 0x41
        // go the exclusive way, while 0x90 goes to the encoder.
        bool exclusive = message[0] == 0xF0 || message[0] < 0x80;
        if (exclusive) {
            // A whole exclusive message, or one paced piece of it, as one event.
            snd_seq_ev_set_sysex(&ev, static_cast<unsigned>(message.size()),
                                 const_cast<std::uint8_t*>(message.data()));
        } else {
            // Drops whatever the previous message left in the encoder, such as running status or
            // an unfinished message, so that it cannot colour this one.
            snd_midi_event_reset_encode(encoder_);
            long used = snd_midi_event_encode(encoder_, message.data(),
                                              static_cast<long>(message.size()), &ev);
            // An incomplete message yields no event and is not queued.
            if (used <= 0 || ev.type == SND_SEQ_EVENT_NONE) return false;
        }
        snd_seq_ev_set_source(&ev, static_cast<unsigned char>(outPort_));
        // Addressed to the subscribers of our port and not to a fixed client, so connections can
        // change without touching this code. The direct mark below bypasses the queues, for
        // delivery at once.
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        if (exclusive) {
            // It may be larger than the buffer: what is queued first, then it directly.
            snd_seq_drain_output(seq_);
            // The event only points at the caller's bytes; this call is done with them before the
            // caller can reuse them. Draining first keeps earlier messages ahead of this one.
            snd_seq_event_output_direct(seq_, &ev);
            // Nothing of it waits in the buffer, so the caller owes no drain.
            return false;
        }
        if (snd_seq_event_output(seq_, &ev) >= 0) return true;
        // Makes room and tries exactly once more; a second refusal is reported as nothing queued.
        snd_seq_drain_output(seq_);
        return snd_seq_event_output(seq_, &ev) >= 0;
    }

    // Announcements need a writable port: the input port when there is one, else a port of
    // our own that nobody else may connect to.
    int announcePort() {
        if (inPort_ >= 0) return inPort_;
        // Created on first need and kept. If creation fails the number stays negative, the
        // subscription in setUp fails with it, and the destination goes unwatched.
        if (watchPort_ < 0)
            watchPort_ = snd_seq_create_simple_port(seq_, "Announcements", SND_SEQ_PORT_CAP_WRITE,
                                                    SND_SEQ_PORT_TYPE_APPLICATION);
        return watchPort_;
    }

    // True for an announcement that the destination went away.
    bool isDestinationGone(const snd_seq_event_t& ev) const {
        // Only the system client's word counts, so an event of the same type from an ordinary
        // client is not mistaken for an announcement.
        if (ev.source.client != SND_SEQ_CLIENT_SYSTEM) return false;
        const snd_seq_addr_t& gone = ev.data.addr;
        // A client takes all its ports with it, so the port number is not compared here. With
        // destination 20:0, the exit of client 20 matches, the exit of port 20:0 matches, and the
        // exit of port 20:1 does not.
        if (ev.type == SND_SEQ_EVENT_CLIENT_EXIT) return gone.client == destinationAddress_.client;
        return ev.type == SND_SEQ_EVENT_PORT_EXIT && gone.client == destinationAddress_.client &&
               gone.port == destinationAddress_.port;
    }

    int ourPort(PortDirection direction) const {
        return direction == PortDirection::Out ? outPort_ : inPort_;
    }

    void connectFirstPeer(PortDirection direction) {
        if (ourPort(direction) < 0) return;
        // ports and connectPort each lock sendLock_ in turn, so this must be called without
        // holding it. The outcome of connecting is dropped on purpose: starting without a peer is
        // allowed.
        const auto found = ports(direction);
        if (const MidiPort* peer = firstPeer(found)) connectPort(direction, peer->name);
    }

    bool isSubscribed(PortDirection direction, snd_seq_addr_t other) const {
        snd_seq_port_subscribe_t* sub = nullptr;
        snd_seq_port_subscribe_alloca(&sub);
        const snd_seq_addr_t ours{static_cast<unsigned char>(client_),
                                  static_cast<unsigned char>(ourPort(direction))};
        const bool out = direction == PortDirection::Out;
        // The sender is the side the data comes from, so the two addresses swap places with the
        // direction.
        snd_seq_port_subscribe_set_sender(sub, out ? &ours : &other);
        snd_seq_port_subscribe_set_dest(sub, out ? &other : &ours);
        // Zero means exactly this pair is subscribed; a missing subscription comes back as a
        // negative error.
        return snd_seq_get_port_subscription(seq_, sub) == 0;
    }

    // Every subscription of our port in that direction, made by us or from outside.
    void disconnectAll(PortDirection direction) {
        const bool out = direction == PortDirection::Out;
        const int ours = ourPort(direction);
        snd_seq_query_subscribe_t* query = nullptr;
        snd_seq_query_subscribe_alloca(&query);
        const snd_seq_addr_t root{static_cast<unsigned char>(client_),
                                  static_cast<unsigned char>(ours)};
        snd_seq_query_subscribe_set_root(query, &root);
        // The type names what the others do with our port: they read from the output port and
        // write to the input port.
        snd_seq_query_subscribe_set_type(query,
                                         out ? SND_SEQ_QUERY_SUBS_READ : SND_SEQ_QUERY_SUBS_WRITE);
        snd_seq_query_subscribe_set_index(query, 0);
        // Gathered first and cut afterwards, because the walk goes by index. Cutting entry 0 on
        // the spot would move entry 1 into its place, and the walk, going on to index 1, would
        // miss it.
        std::vector<snd_seq_addr_t> others;
        while (snd_seq_query_port_subscribers(seq_, query) >= 0) {
            others.push_back(*snd_seq_query_subscribe_get_addr(query));
            snd_seq_query_subscribe_set_index(query, snd_seq_query_subscribe_get_index(query) + 1);
        }
        for (const snd_seq_addr_t& a : others) {
            if (out)
                snd_seq_disconnect_to(seq_, ours, a.client, a.port);
            else
                snd_seq_disconnect_from(seq_, ours, a.client, a.port);
        }
    }

    bool setUpInput() {
        // The queue serves only to time-stamp input. It has to exist before the port, whose
        // settings name it.
        queue_ = snd_seq_alloc_queue(seq_);
        if (queue_ < 0) return false;
        snd_seq_port_info_t* info = nullptr;
        snd_seq_port_info_alloca(&info);
        snd_seq_port_info_set_name(info, "MIDI In");
        snd_seq_port_info_set_capability(info,
                                         SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
        snd_seq_port_info_set_type(info,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        // The sequencer stamps each event on arrival, in real time since the queue started.
        snd_seq_port_info_set_timestamping(info, 1);
        snd_seq_port_info_set_timestamp_real(info, 1);
        snd_seq_port_info_set_timestamp_queue(info, queue_);
        if (snd_seq_create_port(seq_, info) < 0) return false;
        inPort_ = snd_seq_port_info_get_port(info);
        if (snd_midi_event_new(kDecodeBuffer, &decoder_) < 0) return false;
        // Turns running status off, so each decoded message carries its own status byte and the
        // handler needs no memory of the one before.
        snd_midi_event_no_status(decoder_, 1);
        snd_seq_start_queue(seq_, queue_, nullptr);
        // The start request is itself an event in the output buffer and would wait there without
        // this drain.
        snd_seq_drain_output(seq_);
        // Read right after the start, so it stands for queue time zero; readLoop adds event times
        // to it.
        queueStartMicros_ = clockMicros();
        return true;
    }

    // Body of the reader thread. It leaves only through the eventfd, and the input handler runs on
    // this thread, so a slow handler delays the events behind it.
    void readLoop() {
        int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
        std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
        snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(count), POLLIN);
        // The extra last slot holds the stop descriptor, behind those of the sequencer.
        fds.back() = {stopFd_, POLLIN, 0};
        std::vector<std::uint8_t> bytes(kDecodeBuffer);
        for (;;) {
            // A signal can interrupt the wait, which is no reason to end the thread.
            if (poll(fds.data(), fds.size(), -1) < 0) continue;
            // Tested before any input, so events still waiting at shutdown are left unread.
            if (fds.back().revents != 0) return;
            snd_seq_event_t* ev = nullptr;
            // The handle is non-blocking, so an empty queue ends this loop with an error and does
            // not hang it. It must run until then: events the library has already fetched into its
            // own buffer would not wake poll again.
            while (snd_seq_event_input(seq_, &ev) >= 0 && ev) {
                if (isDestinationGone(*ev)) markLost(destination_, "the port went away");
                // A thread that runs only to watch the destination has no handler and no decoder,
                // so its events must stop here.
                if (!input_ || ev->source.client == SND_SEQ_CLIENT_SYSTEM) continue;
                long n = snd_midi_event_decode(decoder_, bytes.data(),
                                               static_cast<long>(bytes.size()), ev);
                // Some sequencer events have no MIDI bytes to pass on.
                if (n <= 0) continue;
                // Turns queue time into clockMicros time. A stamp of 2 s and 500000 ns gives the
                // start plus 2000500 microseconds.
                std::int64_t at = queueStartMicros_ + std::int64_t{ev->time.time.tv_sec} * 1000000 +
                                  ev->time.time.tv_nsec / 1000;
                // The span points into a buffer that the next event overwrites, so the handler
                // must copy what it wants to keep.
                input_({bytes.data(), static_cast<std::size_t>(n)}, at);
            }
        }
    }

    snd_seq_t* seq_;
    MidiInputHandler input_;
    int client_ = -1;
    int outPort_ = -1;
    int inPort_ = -1;
    int queue_ = -1;
    std::int64_t queueStartMicros_ = 0;
    snd_midi_event_t* encoder_ = nullptr;
    snd_midi_event_t* decoder_ = nullptr;
    std::string destination_;
    snd_seq_addr_t destinationAddress_{};  // client 0: none connected by us
    int watchPort_ = -1;
    // Mutable because ports is const and still has to lock while it queries the handle.
    mutable std::mutex sendLock_;
    int stopFd_ = -1;
    std::thread reader_;
};
}  // namespace

bool isAlsaPeer(int client, std::string_view clientName, int ownClient) {
    return client != 0 && client != ownClient && clientName != "Midi Through";
}

Result<std::unique_ptr<MidiBackend>> openAlsaBackend(const std::string& destination,
                                                     MidiInputHandler input, bool forOutput) {
    // Set before the open, so that a failing open is quiet too. The handler applies to the whole
    // process, not just to this handle.
    snd_lib_error_set_handler(quietAlsa);
    snd_seq_t* seq = nullptr;
    // Input always: a destination's going away is announced as an incoming event.
    int streams = (forOutput ? SND_SEQ_OPEN_OUTPUT : 0) | SND_SEQ_OPEN_INPUT;
    if (streams == (SND_SEQ_OPEN_OUTPUT | SND_SEQ_OPEN_INPUT)) streams = SND_SEQ_OPEN_DUPLEX;
    // readLoop depends on the non-blocking mode to notice that no more events are waiting.
    if (snd_seq_open(&seq, "default", streams, SND_SEQ_NONBLOCK) < 0)
        return Error{kBackendUnavailable, "no ALSA sequencer"};
    auto backend = std::make_unique<AlsaBackend>(seq, input);
    // Leaving here destroys the backend, and its destructor closes seq; closing it here as well
    // would close it twice.
    if (!backend->setUp(destination, forOutput))
        return Error{kBackendUnavailable, "cannot set up the ALSA client for " + destination};
    return std::unique_ptr<MidiBackend>(std::move(backend));
}

}  // namespace tram::platform
