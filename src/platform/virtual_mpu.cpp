// One state machine with several faces (ports, play tracks, conductor, metronome, MIDI In)
// that all read and write the same state under one lock; split, each part would need the
// whole state anyway, so it stays one file of about 1,300 lines.
#include "platform/virtual_mpu.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "platform/midi_out_batch.h"
#include "platform/state_reset.h"

namespace tram::platform {

namespace {
constexpr std::uint8_t kAck = 0xFE;
constexpr std::size_t kOutputLimit = 65536;     // host bytes; beyond it whole units are dropped
constexpr std::size_t kAckReserve = 16;         // room kept for acknowledges and their replies
constexpr std::size_t kExclusiveLimit = 65536;  // one incoming exclusive unit
constexpr std::size_t kPacedPiece = 4096;       // an outgoing exclusive piece flushed early
constexpr int kConductor = 8;                   // index of the conductor among the requesters
constexpr int kRequesters = 9;
constexpr std::size_t kReadAhead = 128;  // items one requester may hold before they fall due
constexpr std::uint32_t kOverflowTicks = 240;
constexpr std::uint32_t kMostPlanned = 1u << 20;  // ticks a plan may look ahead

// Travels with a queued byte because its effect belongs to the moment the host reads it:
// vmpuReadData opens a command's data phase on Ack and an answer on Request. The tag also lets
// unread requests be found and taken out again.
enum class Tag : std::uint8_t { None, Ack, Request };
struct OutByte {
    std::uint8_t byte;
    Tag tag;
    std::uint8_t arg;  // the command of an ACK, the requester of a request
};

// The host-bound FIFO: a ring over fixed storage, so a tick never allocates and a reset
// costs nothing. Besides its two ends it can insert behind the head byte (acknowledges) and
// drop the queued requests. Only the one instance in the core state uses the storage.
std::array<OutByte, kOutputLimit> outputSlots;

// Index 0 is the next byte the host reads, and both ends are kept as head_ plus count_ modulo
// kOutputLimit. Nothing here locks; callers hold coreLock.
class OutputFifo {
  public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    const OutByte& at(std::size_t i) const { return outputSlots[(head_ + i) % kOutputLimit]; }
    void pushBack(OutByte o) { insertAt(count_, o); }
    // The queue must not be empty: count_ is unsigned and would wrap. vmpuReadData checks first.
    OutByte popFront() {
        OutByte o = outputSlots[head_];
        head_ = (head_ + 1) % kOutputLimit;
        --count_;
        return o;
    }
    // Moves the bytes from index onward one place back, starting at the tail so that none is
    // overwritten. Inserting at count_ moves nothing, which makes pushBack cheap; an acknowledge
    // near the head moves the whole backlog.
    void insertAt(std::size_t index, OutByte o) {
        if (count_ == kOutputLimit) return;  // callers keep within the limit; never overrun
        for (std::size_t k = count_; k > index; --k) slot(k) = slot(k - 1);
        slot(index) = o;
        ++count_;
    }
    // Compacts in place and keeps the order of the remaining bytes. kept never passes k, so a byte
    // is read before its slot is reused.
    void eraseRequests() {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < count_; ++k)
            if (slot(k).tag != Tag::Request) slot(kept++) = slot(k);
        count_ = kept;
    }

  private:
    OutByte& slot(std::size_t i) { return outputSlots[(head_ + i) % kOutputLimit]; }
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

// NoOp and Overflow play nothing but still hold their place in time: when due they move the
// track's reference on and ask for the next item. DataEnd asks for nothing more.
enum class ItemKind : std::uint8_t { Message, NoOp, MeasureEnd, DataEnd, Overflow, Command };

struct PlayItem {
    ItemKind kind = ItemKind::NoOp;
    // Absolute, not a delta: the reference of the track plus the timing the host gave.
    std::uint32_t due = 0;  // play tick
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t length = 0;
};

// The items a requester's host answered that have not played yet, oldest first.
class ItemQueue {
  public:
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == kReadAhead; }
    const PlayItem& front() const { return items_[head_]; }
    const PlayItem& back() const { return items_[(head_ + count_ - 1) % kReadAhead]; }
    void push(const PlayItem& item) { items_[(head_ + count_++) % kReadAhead] = item; }
    PlayItem pop() {
        PlayItem item = items_[head_];
        head_ = (head_ + 1) % kReadAhead;
        --count_;
        return item;
    }

  private:
    std::array<PlayItem, kReadAhead> items_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

// A play track or the conductor. It reads ahead: the next item is asked for as soon as the
// last one is in, until the items of the next tick are all at hand, so a busy tick plays
// from what is there instead of waiting on the host.
struct Requester {
    bool latched = false;               // active at the last clear of the play counters
    bool requestAtStart = false;        // ask for the first item when play starts
    bool streaming = false;             // asks for items: started, and no data end answered yet
    bool ended = false;                 // data end reached
    std::uint32_t reference = 0;        // due tick of the last item played
    std::uint32_t answerReference = 0;  // due tick of the last item answered
    std::uint8_t runningStatus = 0;     // of this track's answers
    std::uint8_t sendStatus = 0;        // of this track's 0xD0-0xD7 messages
    ItemQueue items;
};

// The one answer being collected. It begins when the host reads a request byte, first takes the
// timing byte and then the item, and is emptied by completeAnswer.
struct AnswerParse {
    int target = -1;  // requester whose request the host has read; -1: none
    bool haveTiming = false;
    std::uint8_t timing = 0;
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t length = 0;
    // Data bytes still missing from the message.
    std::uint8_t need = 0;
};

// While this is not None, data writes are bytes of a message to send at once and issueRequest
// stays silent. It starts when the host reads the ACK of 0xD0-0xD7 or 0xDF and finishes in
// endHold.
enum class Hold : std::uint8_t { None, ChannelMessage, SystemMessage };

// Parser for the incoming MIDI stream. status outlives a finished message, so data bytes that
// follow without a status reuse it; have and need describe the message in progress.
struct MidiInParse {
    std::uint8_t status = 0;  // channel running status; 0 none
    std::uint8_t common = 0;  // F1, F2 or F3 waiting for data; 0 none
    std::array<std::uint8_t, 3> bytes{};
    int have = 0;
    int need = 0;
    bool inExclusive = false;
};

enum class Metronome : std::uint8_t { Off, On, Accented };
enum class Source : std::uint8_t { Internal, Fsk, Midi };

struct VirtualMpuState {
    OutputFifo output;
    std::uint8_t lastRead = kAck;  // what a read with nothing waiting returns

    // Settings, at their power-on values.
    std::uint8_t tempo = 100;
    std::uint8_t relativeTempo = 0x40;
    std::uint8_t graduation = 0;
    // Ticks per beat of 24 MIDI clocks. The values command 0xC2-0xC8 can set are multiples of 24,
    // so timebase / 24 is exact wherever it is used.
    int timebase = 120;
    std::uint8_t clocksPerBeat = 12;
    std::uint8_t beatsPerMeasure = 8;
    Source source = Source::Internal;
    Metronome metronome = Metronome::Off;
    bool allNotesOffAtStop = true;
    bool realtimeOut = true;
    bool thru = true;
    bool timingByteInStop = false;
    bool modeToHost = false;
    bool exclusiveThru = false;
    bool commonToHost = false;
    bool realtimeToHost = false;
    bool uart = false;
    bool bender = false;
    bool dataInStop = false;
    bool measureEndToHost = true;
    bool conductorOn = false;
    bool realtimeAffection = true;
    bool clockToHost = false;
    bool exclusiveToHost = false;
    std::uint8_t activeTracks = 0;
    std::uint8_t playCounterMask = 0;
    std::uint16_t channels = 0xFFFF;  // bit 0 = channel 1
    std::array<std::uint8_t, 4> referenceChannel{};
    std::array<bool, 4> referenceOn{};
    int clockToHostQuarters = 240;  // quarter ticks per clock-to-host message
    int clockToHostAccumulated = 0;

    // Play and record.
    bool playing = false;
    bool recording = false;
    bool standby = false;  // recording waits for MIDI Start or Continue
    std::uint32_t playTick = 0;
    std::array<Requester, kRequesters> requesters{};
    // Stays set from issueRequest until completeAnswer, a withdrawal or a clear, and blocks
    // further requests meanwhile.
    int outstanding = -1;  // requester whose request is queued or being answered
    AnswerParse answer{};
    // Keeps 0xFC from being sent twice; clearPlayCounters arms it again.
    bool allEndSent = false;
    std::uint32_t recordCounter = 0;  // ticks since the last recorded unit

    // Host writes.
    int paramCommand = -1;  // command whose ACK was read and whose parameter is due
    Hold hold = Hold::None;
    int holdTrack = 0;
    std::array<std::uint8_t, 3> holdBytes{};
    int holdHave = 0;
    int holdNeed = 0;
    bool holdExclusive = false;
    std::vector<std::uint8_t> holdPiece;  // exclusive bytes not yet sent

    // Metronome phase (runs whenever the clock runs) and the sounding click.
    std::uint32_t beatTick = 0;  // ticks into the current beat
    int beatInMeasure = 0;
    std::uint32_t clickOffIn = 0;  // ticks until the click's note-off
    bool clickSounding = false;
    std::uint8_t clickKey = 0;

    // Grows with each incoming 0xF8 while the source is Midi and is spent by vmpuAdvanceTicks, one
    // per tick.
    std::uint32_t granted = 0;  // MIDI-clock ticks not yet spent

    // 16 channels times 128 keys are 2048 bits, which is 32 words of 64.
    std::array<std::uint64_t, 32> sounding{};  // play map: bit (channel * 128 + key)
    // One bit per channel the tracks have sent on since the last silencePlayMap; it picks the
    // channels that get All Notes Off.
    std::uint16_t channelsUsed = 0;

    MidiInParse in{};
    std::vector<std::uint8_t> inExclusive;
    VirtualMpuCounters counters{};

    // The clock's last plan: the tick count at which it will wake for work, and the period
    // its sleep was reckoned with.
    std::uint64_t ticksRun = 0;
    bool planned = false;
    std::uint64_t planWorkAt = 0;
    TickPeriod planPeriod{};
};

VirtualMpuState core;
VirtualMpuOptions options;
std::mutex coreLock;
MidiOutBatch batch;  // what the current step has produced for `options.out`
void (*planHook)() = nullptr;
bool requestsAtWork = false;  // a sleeping clock: ask ahead at ticks that work anyway

// Every entry point hands over what it produced before it lets go of the lock.
class CoreAccess {
  public:
    CoreAccess() : hold_(coreLock) {}
    ~CoreAccess() { batch.flush(options.out); }
    CoreAccess(const CoreAccess&) = delete;
    CoreAccess& operator=(const CoreAccess&) = delete;

  private:
    std::lock_guard<std::mutex> hold_;
};

// Statuses 0xC0-0xDF share the top bits 110 and carry one data byte, the other channel messages
// two. For example 0x93 & 0xE0 is 0x80, giving 2. Valid for channel statuses alone.
int dataCount(std::uint8_t status) {
    return (status & 0xE0) == 0xC0 ? 1 : 2;
}

// ---- Output ---------------------------------------------------------------------------------

bool makeRoom(std::size_t bytes) {
    // With 65518 bytes queued a unit of 2 still fits and one of 3 is dropped and counted. Callers
    // test a whole unit before pushing its first byte.
    if (core.output.size() + bytes <= kOutputLimit - kAckReserve) return true;
    ++core.counters.droppedUnits;
    return false;
}

// All or nothing: half a unit would make the host read the following bytes in the wrong places.
void pushUnit(std::span<const std::uint8_t> bytes) {
    if (!makeRoom(bytes.size())) return;
    for (std::uint8_t b : bytes) core.output.pushBack({b, Tag::None, 0});
}

void pushUnit(std::initializer_list<std::uint8_t> bytes) {
    pushUnit(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
}

// The card latched one byte: an acknowledge and its reply go right behind the head byte.
void pushAck(std::uint8_t command, std::initializer_list<std::uint8_t> reply = {}) {
    // With a and b queued, an acknowledge with reply r gives a, 0xFE, r, b. The head byte keeps
    // its place, and the reply stays directly behind its acknowledge.
    std::size_t at = core.output.empty() ? 0 : 1;
    core.output.insertAt(at, {kAck, Tag::Ack, command});
    for (std::uint8_t b : reply) core.output.insertAt(++at, {b, Tag::None, 0});
}

void sendMidi(std::span<const std::uint8_t> message) {
    batch.add(options.out, message, core.playTick);
}

// Clicks keep their place among the song's messages unless they have a port of their own.
void sendClick(std::span<const std::uint8_t> message) {
    if (options.clicks)
        options.clicks->send(message, core.playTick);
    else
        sendMidi(message);
}

void sendMidi(std::initializer_list<std::uint8_t> message) {
    sendMidi(std::span<const std::uint8_t>(message.begin(), message.size()));
}

// ---- Requests -------------------------------------------------------------------------------

bool requestByteQueued(int requester) {
    for (std::size_t i = 0; i < core.output.size(); ++i)
        if (core.output.at(i).tag == Tag::Request && core.output.at(i).arg == requester)
            return true;
    return false;
}

void removeQueuedRequests() {
    core.output.eraseRequests();
}

// A message hold owns the data port: an unread request would look like message data. The
// requester still wants its item, so it is asked again once the hold ends.
void withdrawRequest() {
    int r = core.outstanding;
    if (r < 0 || core.answer.target == r || !requestByteQueued(r)) return;
    removeQueuedRequests();
    core.outstanding = -1;
}

// Conductor first, then tracks 0 to 7: the order of requests and of playing within a tick.
constexpr std::array<int, kRequesters> kOrder{kConductor, 0, 1, 2, 3, 4, 5, 6, 7};

std::uint32_t quietTicksAhead(std::uint32_t most, bool countRequests = true);

// How far ahead a requester reads: until the items due at the next tick are all in. For a
// clock that sleeps over quiet ticks, until those of the tick after the coming quiet ones, so
// the requests the quiet ticks would have made go out now, with work that wakes it anyway.
std::uint32_t requestReach() {
    return requestsAtWork ? quietTicksAhead(kMostPlanned, false) + 1 : 1;
}

// The last item answered is due within `reach` ticks.
bool wantsItem(const Requester& q, std::uint32_t reach) {
    if (!q.streaming || q.items.full()) return false;
    return q.items.empty() || q.items.back().due <= core.playTick + reach;
}

void issueRequest() {
    if (!core.playing || core.outstanding >= 0 || core.hold != Hold::None || core.paramCommand >= 0)
        return;
    const std::uint32_t reach = requestReach();
    for (int r : kOrder) {
        Requester& q = core.requesters[static_cast<std::size_t>(r)];
        if (!wantsItem(q, reach)) continue;
        core.outstanding = r;
        auto byte = static_cast<std::uint8_t>(r == kConductor ? 0xF9 : 0xF0 + r);
        if (!makeRoom(1)) return;
        core.output.pushBack({byte, Tag::Request, static_cast<std::uint8_t>(r)});
        return;
    }
}

// ---- Play map -------------------------------------------------------------------------------

void markSounding(std::uint8_t channel, std::uint8_t key, bool on) {
    // Channel 2, key 60 gives bit 2 * 128 + 60 = 316, which is bit 60 of word 4.
    unsigned bit = channel * 128u + key;
    std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    if (on)
        core.sounding[bit / 64] |= mask;
    else
        core.sounding[bit / 64] &= ~mask;
}

// The way out for messages the play tracks had scheduled: it records what they leave sounding, so
// that silencePlayMap can end it, and then sends. The message must hold at least its status byte.
void trackMessageOut(std::span<const std::uint8_t> message) {
    std::uint8_t status = message[0];
    std::uint8_t channel = status & 0x0F;
    core.channelsUsed = static_cast<std::uint16_t>(core.channelsUsed | (1u << channel));
    int kind = status & 0xF0;
    // A note-on with velocity 0 counts as a note-off and clears the bit.
    if ((kind == 0x80 || kind == 0x90) && message.size() == 3)
        markSounding(channel, message[1], kind == 0x90 && message[2] > 0);
    sendMidi(message);
}

// Notes the tracks left sounding get their note-off; without 0x30 also All Notes Off.
void silencePlayMap() {
    // Reverses the numbering of markSounding: bit 316 yields 0x92, 60, 0. Note-offs go out as
    // note-ons with velocity 0.
    for (unsigned bit = 0; bit < 16 * 128; ++bit) {
        if ((core.sounding[bit / 64] >> (bit % 64) & 1) == 0) continue;
        sendMidi({static_cast<std::uint8_t>(0x90 | (bit / 128)),
                  static_cast<std::uint8_t>(bit % 128), 0x00});
    }
    core.sounding = {};
    if (core.allNotesOffAtStop)
        for (std::uint8_t ch = 0; ch < 16; ++ch)
            if (core.channelsUsed >> ch & 1)
                sendMidi({static_cast<std::uint8_t>(0xB0 | ch), 0x7B, 0x00});
    core.channelsUsed = 0;
}

// ---- Metronome ------------------------------------------------------------------------------

std::uint32_t beatLength() {
    // MIDI clocks per beat turned into ticks: 12 * 120 / 24 = 60 at the defaults. A clocksPerBeat
    // of 0 counts as a beat of one tick.
    std::uint32_t ticks = static_cast<std::uint32_t>(core.clocksPerBeat) *
                          static_cast<std::uint32_t>(core.timebase) / 24;
    return ticks == 0 ? 1 : ticks;
}

TickPeriod currentPeriod() {
    // Effective tempo = tempo x relative / 64, clamped to 8-250; a relative tempo of 0 would
    // divide by zero, so it counts as the lowest tempo.
    std::int64_t scaled = std::int64_t{core.tempo} * core.relativeTempo;
    // The period stays a fraction so no rounding builds up. At the defaults, 60e9 * 64 over 100 *
    // 64 * 120 is 5,000,000 ns per tick. The clamps are scaled by 64 because relativeTempo 0x40
    // means unchanged.
    if (scaled < 8 * 64) scaled = 8 * 64;
    if (scaled > 250 * 64) scaled = 250 * 64;
    return {std::int64_t{60'000'000'000} * 64, scaled * core.timebase};
}

void clickOff() {
    if (core.clickSounding) {
        const std::uint8_t off[] = {static_cast<std::uint8_t>(0x90 | options.click.channel),
                                    core.clickKey, 0x00};
        sendClick(off);
    }
    core.clickOffIn = 0;
    core.clickSounding = false;
}

void click() {
    if (core.metronome == Metronome::Off) return;
    clickOff();
    bool accent = core.metronome == Metronome::Accented && core.beatInMeasure == 0;
    const ClickSettings& c = options.click;
    core.clickKey = accent ? c.accentKey : c.beatKey;
    const std::uint8_t on[] = {static_cast<std::uint8_t>(0x90 | c.channel), core.clickKey,
                               accent ? c.accentVelocity : c.beatVelocity};
    sendClick(on);
    TickPeriod p = currentPeriod();
    std::int64_t lengthNanos = std::int64_t{c.lengthMicros} * 1000 * p.denominator;
    std::int64_t ticks = (lengthNanos + p.numeratorNanos - 1) / p.numeratorNanos;
    core.clickOffIn = static_cast<std::uint32_t>(ticks < 1 ? 1 : ticks);
    core.clickSounding = true;
}

void restartMeasure() {
    core.beatTick = 0;
    core.beatInMeasure = 0;
}

// ---- Play ------------------------------------------------------------------------------------

void checkAllEnd() {
    // Sends 0xFC once, when every requester latched at the last clear has played its data end.
    // Requesters that were not latched don't hold it up.
    if (core.allEndSent) return;
    for (int r = 0; r < kRequesters; ++r) {
        const Requester& q = core.requesters[static_cast<std::size_t>(r)];
        if (q.latched && !q.ended) return;
    }
    core.allEndSent = true;
    pushUnit({0xFC});
}

// Declared early because the conductor's timed commands in fire run through the same function as
// the host's parameters.
void executeParam(std::uint8_t command, std::uint8_t value);

void fire(int r) {
    Requester& q = core.requesters[static_cast<std::size_t>(r)];
    PlayItem item = q.items.pop();
    q.reference = item.due;
    switch (item.kind) {
        case ItemKind::Message:
            trackMessageOut({item.bytes.data(), item.length});
            break;
        case ItemKind::MeasureEnd:
            restartMeasure();
            break;
        case ItemKind::DataEnd:
            q.ended = true;
            checkAllEnd();
            return;
        case ItemKind::Command:
            if (item.length == 2) executeParam(item.bytes[0], item.bytes[1]);
            break;
        case ItemKind::NoOp:
        case ItemKind::Overflow:
            break;
    }
}

bool isDue(int r) {
    const Requester& q = core.requesters[static_cast<std::size_t>(r)];
    return !q.items.empty() && q.items.front().due <= core.playTick;
}

// A tick plays in the order one item at a time would give: first the item each requester
// had waiting, then, requester by requester, the rest of its items due (which one at a time
// would have come in answer to the requests that the first ones set off).
void fireFirstDue() {
    for (int r : kOrder)
        if (isDue(r)) fire(r);
}

void fireRestDue() {
    for (int r : kOrder)
        while (isDue(r)) fire(r);
}

// Returns play to tick 0 and forgets pending items, requests and a half-read answer. Queued
// request bytes must go too, or the host would later answer a request that belongs to the old
// position.
void clearPlayCounters() {
    removeQueuedRequests();
    core.outstanding = -1;
    core.answer = {};
    for (int r = 0; r < kRequesters; ++r) {
        // activeTracks and conductorOn are read nowhere else, so changing them takes effect at the
        // next clear, not in the middle of play.
        bool active = r == kConductor ? core.conductorOn : (core.activeTracks >> r & 1) != 0;
        Requester& q = core.requesters[static_cast<std::size_t>(r)];
        std::uint8_t sendStatus = q.sendStatus;
        q = {};
        q.sendStatus = sendStatus;
        q.latched = active;
        q.requestAtStart = active;
    }
    core.playTick = 0;
    core.clockToHostAccumulated = 0;
    core.allEndSent = false;
    restartMeasure();
}

bool sendsMidiClock() {
    return options.sendsMidiClock && core.realtimeOut && core.source != Source::Midi;
}

void startPlay() {
    if (core.playing) return;
    core.playing = true;
    for (Requester& q : core.requesters) {
        if (!q.requestAtStart) continue;
        q.requestAtStart = false;
        q.streaming = true;
    }
    if (sendsMidiClock() && core.playTick % static_cast<std::uint32_t>(core.timebase / 24) == 0)
        sendMidi({0xF8});
    if (core.beatTick == 0) click();
    fireFirstDue();
    fireRestDue();
    issueRequest();
}

// Leaves playTick and the pending items alone, which is what lets startPlay continue from the same
// place.
void stopPlay() {
    if (!core.playing) return;
    core.playing = false;
    silencePlayMap();
}

// With now false, recording waits in standby until realtimeIn sees a Start or Continue.
void startRecord(bool now) {
    core.recordCounter = 0;
    core.recording = now;
    core.standby = !now;
}

// The host waits for this data end, so it comes even when recording had already stopped, and
// even behind a flood that filled the queue: it may take two bytes of the acknowledges' reserve.
void stopRecord() {
    const auto timing =
        static_cast<std::uint8_t>(core.recordCounter > 0xEF ? 0xEF : core.recordCounter);
    if (core.output.size() + 2 <= kOutputLimit - kAckReserve / 2) {
        core.output.pushBack({timing, Tag::None, 0});
        core.output.pushBack({0xFC, Tag::None, 0});
    } else {
        ++core.counters.droppedUnits;
    }
    core.recordCounter = 0;
    core.recording = false;
    core.standby = false;
}

// ---- Answers to requests ----------------------------------------------------------------------

void completeAnswer(ItemKind kind) {
    int r = core.answer.target;
    Requester& q = core.requesters[static_cast<std::size_t>(r)];
    std::uint32_t delta = kind == ItemKind::Overflow ? kOverflowTicks : core.answer.timing;
    // The nominal due tick, even for a late answer, so nothing drifts.
    const PlayItem item{kind, q.answerReference + delta, core.answer.bytes, core.answer.length};
    core.answer = {};
    core.outstanding = -1;
    if (!q.items.full()) {  // a request goes out only with room, so this always holds
        q.items.push(item);
        q.answerReference = item.due;
        if (kind == ItemKind::DataEnd) q.streaming = false;
    }
    // A late answer plays at once.
    if (core.playing)
        while (isDue(r)) fire(r);
    issueRequest();
}

// Takes the bytes after the timing. The first one is a mark, a status or, under running status,
// already data; in the last case the stored status is put in front and the byte falls through to
// the data step. After 0x90, the bytes 0x3C 0x40 give 0x90 0x3C 0x40.
void trackAnswerByte(std::uint8_t b) {
    AnswerParse& a = core.answer;
    Requester& q = core.requesters[static_cast<std::size_t>(a.target)];
    if (a.length == 0) {
        if (b == 0xF8) return completeAnswer(ItemKind::NoOp);
        if (b == 0xF9) return completeAnswer(ItemKind::MeasureEnd);
        if (b == 0xFC) return completeAnswer(ItemKind::DataEnd);
        if (b >= 0xF0) return completeAnswer(ItemKind::NoOp);
        if (b >= 0x80) {
            q.runningStatus = b;
            a.bytes[0] = b;
            a.length = 1;
            a.need = static_cast<std::uint8_t>(dataCount(b));
            return;
        }
        // Data without a known status can't be completed to a message, so it ends the answer and
        // leaves just the delay.
        if (q.runningStatus == 0) return completeAnswer(ItemKind::NoOp);
        a.bytes[0] = q.runningStatus;
        a.length = 1;
        a.need = static_cast<std::uint8_t>(dataCount(q.runningStatus));
    }
    if (b >= 0x80) return completeAnswer(ItemKind::NoOp);  // a cut message plays nothing
    a.bytes[a.length++] = b;
    if (--a.need == 0) completeAnswer(ItemKind::Message);
}

// Commands 0xE0-0xEF wait for one data byte; any other byte that isn't a mark completes the answer
// by itself.
void conductorAnswerByte(std::uint8_t b) {
    AnswerParse& a = core.answer;
    if (a.length == 0) {
        if (b == 0xF8) return completeAnswer(ItemKind::NoOp);
        if (b == 0xF9) return completeAnswer(ItemKind::MeasureEnd);
        if (b == 0xFC) return completeAnswer(ItemKind::DataEnd);
        a.bytes[0] = b;
        a.length = 1;
        if (b >= 0xE0 && b <= 0xEF) return;  // its data byte follows
        return completeAnswer(ItemKind::Command);
    }
    a.bytes[a.length++] = b;
    completeAnswer(ItemKind::Command);
}

// Splits an answer into timing (0x00-0xEF) and content. The content parser depends on who asked,
// because the same byte values are MIDI for a track and commands for the conductor.
void answerByte(std::uint8_t b) {
    AnswerParse& a = core.answer;
    if (!a.haveTiming) {
        // 0xF8 (or any other 0xF0-0xFF) in the timing position: 240 ticks pass, nothing plays.
        if (b >= 0xF0) return completeAnswer(ItemKind::Overflow);
        a.haveTiming = true;
        a.timing = b;
        return;
    }
    if (a.target == kConductor)
        conductorAnswerByte(b);
    else
        trackAnswerByte(b);
}

// ---- Message holds (0xD0-0xD7, 0xDF) ----------------------------------------------------------

void endHold() {
    // Any bytes gathered but not sent are discarded. The hold must be None before issueRequest
    // runs, which then repeats a request that was withdrawn or held back.
    core.hold = Hold::None;
    core.holdHave = 0;
    core.holdNeed = 0;
    core.holdExclusive = false;
    core.holdPiece.clear();
    issueRequest();
}

// Reached at the end of the exclusive, when a piece grows to kPacedPiece, and at each tick, so
// bytes leave at about the pace the host writes them.
void flushPiece() {
    if (core.holdPiece.empty()) return;
    sendMidi(core.holdPiece);
    core.holdPiece.clear();
}

// Builds one channel message for the track named by the command. It goes out through sendMidi and
// not trackMessageOut, so its notes are not in the play map and stopping play does not end them.
void channelHoldByte(std::uint8_t b) {
    Requester& q = core.requesters[static_cast<std::size_t>(core.holdTrack)];
    if (core.holdHave == 0) {
        if (b >= 0x80 && b < 0xF0) {
            q.sendStatus = b;
            core.holdBytes[0] = b;
            core.holdHave = 1;
            core.holdNeed = dataCount(b);
            return;
        }
        // A system status, or data when this track has no earlier status, ends the hold without
        // sending.
        if (b >= 0x80 || q.sendStatus == 0) return endHold();
        core.holdBytes[0] = q.sendStatus;
        core.holdHave = 1;
        core.holdNeed = dataCount(q.sendStatus);
    }
    // A status byte where data is due abandons the message; the byte itself is consumed and does
    // not start a new one.
    if (b >= 0x80) return endHold();
    core.holdBytes[static_cast<std::size_t>(core.holdHave++)] = b;
    if (--core.holdNeed > 0) return;
    sendMidi({core.holdBytes.data(), static_cast<std::size_t>(core.holdHave)});
    endHold();
}

void systemHoldByte(std::uint8_t b) {
    if (core.holdExclusive) {
        // Until 0xF7 every byte is passed along unexamined, status bytes included.
        core.holdPiece.push_back(b);
        if (b == 0xF7) {
            flushPiece();
            return endHold();
        }
        if (core.holdPiece.size() >= kPacedPiece) flushPiece();
        return;
    }
    if (core.holdHave == 0) {
        if (b == 0xF0) {
            core.holdExclusive = true;
            core.holdPiece.push_back(b);
            return;
        }
        if (b == 0xF6) {
            sendMidi({0xF6});
            return endHold();
        }
        if (b != 0xF2 && b != 0xF3) return endHold();
        core.holdBytes[0] = b;
        core.holdHave = 1;
        // 0xF2 takes two data bytes and 0xF3 one.
        core.holdNeed = b == 0xF2 ? 2 : 1;
        return;
    }
    if (b >= 0x80) return endHold();
    core.holdBytes[static_cast<std::size_t>(core.holdHave++)] = b;
    if (--core.holdNeed > 0) return;
    sendMidi({core.holdBytes.data(), static_cast<std::size_t>(core.holdHave)});
    endHold();
}

// ---- Commands ---------------------------------------------------------------------------------

void executeParam(std::uint8_t command, std::uint8_t value) {
    // Serves both the host's parameter bytes and the conductor's timed commands. Unlisted commands
    // fall to the default, their data byte having been consumed.
    switch (command) {
        case 0xE0:
            core.tempo = value < 8 ? 8 : value > 250 ? 250 : value;
            return;
        case 0xE1:
            core.relativeTempo = value;
            return;
        case 0xE2:
            core.graduation = value;
            return;
        case 0xE4:
            core.clocksPerBeat = value;
            return;
        case 0xE6:
            core.beatsPerMeasure = value;
            return;
        case 0xE7:
            // A value of 0 stands for 256 quarter ticks; a plain 0 would keep the loop in
            // advanceOne from ending.
            core.clockToHostQuarters = value == 0 ? 256 : value;
            return;
        case 0xEC:
            core.activeTracks = value;
            return;
        case 0xED:
            core.playCounterMask = value;
            return;
        case 0xEE:
            core.channels = static_cast<std::uint16_t>((core.channels & 0xFF00) | value);
            return;
        case 0xEF:
            // The high byte covers channels 9 to 16: a value of 0x03 enables 9 and 10 and leaves
            // the low eight as they were.
            core.channels = static_cast<std::uint16_t>((core.channels & 0x00FF) | value << 8);
            return;
        default:
            return;
    }
}

// 0x00-0x2B: bits 1-0 real-time byte, bits 3-2 play, bits 5-4 record; effects in that order.
void transport(std::uint8_t command) {
    // For example 0x0A is real-time 2 and play 2: it sends 0xFA and starts play. 0x22 sends 0xFA
    // and records at once, while 0x20 has no real-time byte and puts recording in standby.
    int realtime = command & 3;
    int play = command >> 2 & 3;
    int record = command >> 4 & 3;
    constexpr std::uint8_t kRealtimeBytes[] = {0, 0xFC, 0xFA, 0xFB};
    if (realtime != 0 && core.realtimeOut) sendMidi({kRealtimeBytes[realtime]});
    if (play == 1) stopPlay();
    if (play == 2) startPlay();
    if (record == 1) stopRecord();
    if (record == 2) startRecord(realtime >= 2);
}

// Switch commands 0x86-0x97 in off/on pairs; legend: index (command - 0x86) / 2.
bool VirtualMpuState::*const kSwitches[] = {
    &VirtualMpuState::bender,
    &VirtualMpuState::thru,
    &VirtualMpuState::dataInStop,
    &VirtualMpuState::measureEndToHost,
    &VirtualMpuState::conductorOn,
    &VirtualMpuState::realtimeAffection,
    nullptr,  // 0x92/0x93: acknowledged and ignored
    &VirtualMpuState::clockToHost,
    &VirtualMpuState::exclusiveToHost,
};

std::uint8_t playCounter(int track) {
    const Requester& q = core.requesters[static_cast<std::size_t>(track)];
    // Doesn't go below zero, because fire sets reference to a due tick already reached. Long gaps
    // are reported as 255.
    std::uint32_t since = core.playTick - q.reference;
    return static_cast<std::uint8_t>(since > 0xFF ? 0xFF : since);
}

// Returns true when it has queued the acknowledge together with a reply, so the caller must not
// queue a second one.
bool replyCommand(std::uint8_t c) {
    if (c >= 0xA0 && c <= 0xA7) {
        pushAck(c, {playCounter(c - 0xA0)});
        return true;
    }
    switch (c) {
        case 0xAB: {
            auto rc =
                static_cast<std::uint8_t>(core.recordCounter > 0xFF ? 0xFF : core.recordCounter);
            // Reading the record counter also restarts it.
            core.recordCounter = 0;
            pushAck(c, {rc});
            return true;
        }
        case 0xAC:
            pushAck(c, {0x15});
            return true;
        case 0xAD:
            pushAck(c, {0x01});
            return true;
        case 0xAF:
            pushAck(c, {core.tempo});
            return true;
        default:
            return false;
    }
}

// These switches go one way and hold until a reset; the exception is 0x33, which command 0x89 can
// undo.
void modeCommand(std::uint8_t c) {
    switch (c) {
        case 0x30:
            core.allNotesOffAtStop = false;
            return;
        case 0x32:
            core.realtimeOut = false;
            return;
        case 0x33:
            core.thru = false;
            return;
        case 0x34:
            core.timingByteInStop = true;
            return;
        case 0x35:
            core.modeToHost = true;
            return;
        case 0x37:
            core.exclusiveThru = true;
            return;
        case 0x38:
            core.commonToHost = true;
            return;
        case 0x39:
            core.realtimeToHost = true;
            return;
        case 0x3F:
            // From here on, data writes go straight to MIDI Out and MIDI In bytes straight to the
            // host, neither of them parsed. The acknowledge of this command was queued beforehand.
            core.uart = true;
            return;
        default:
            return;
    }
}

void otherCommand(std::uint8_t c) {
    if (c >= 0x40 && c <= 0x7F) {
        // The high nibble picks the slot and the low one the channel: 0x52 stores channel 2 in
        // slot 1.
        core.referenceChannel[static_cast<std::size_t>((c >> 4) - 4)] = c & 0x0F;
    } else if (c >= 0x80 && c <= 0x82) {
        constexpr Source kSources[] = {Source::Internal, Source::Fsk, Source::Midi};
        core.source = kSources[c - 0x80];
    } else if (c >= 0x83 && c <= 0x85) {
        constexpr Metronome kModes[] = {Metronome::On, Metronome::Off, Metronome::Accented};
        // Taken before the mode changes, so switching between plain and accented does not sound an
        // extra click.
        bool wasOff = core.metronome == Metronome::Off;
        core.metronome = kModes[c - 0x83];
        if (core.metronome == Metronome::Off) clickOff();
        // Turned on at a beat's start: that beat is heard now, not one beat later.
        if (wasOff && core.beatTick == 0) click();
    } else if (c >= 0x86 && c <= 0x97) {
        // 0x8D gives (0x8D - 0x86) / 2 = 3, measureEndToHost, and being odd turns it on.
        bool VirtualMpuState::*flag = kSwitches[(c - 0x86) / 2];
        bool on = (c & 1) != 0;
        if (flag == nullptr) return;
        core.*flag = on;
        if (flag == &VirtualMpuState::clockToHost && on) {
            core.clockToHostAccumulated = 0;
            // One clock at once, so the host's skip-next-clock at start has something to skip.
            pushUnit({0xFD});
        }
    } else if (c >= 0x98 && c <= 0x9F) {
        core.referenceOn[static_cast<std::size_t>((c - 0x98) / 2)] = (c & 1) != 0;
    } else if (c == 0xB1) {
        core.relativeTempo = 0x40;
    } else if (c == 0xB8) {
        clearPlayCounters();
    } else if (c == 0xB9) {
        silencePlayMap();
    } else if (c == 0xBA) {
        core.recordCounter = 0;
    } else if (c >= 0xC2 && c <= 0xC8) {
        // 0xC2 gives 48, 0xC5 gives 120 and 0xC8 gives 192.
        core.timebase = 48 + 24 * (c - 0xC2);
    }
}

// The byte buffers keep their capacity: a reset (command 0xFF) allocates nothing.
void resetCore() {
    // The buffers are moved out before the assignment, which would otherwise replace them with
    // empty vectors. The reserve for incoming exclusives has one byte more than the limit, for the
    // closing 0xF7.
    std::vector<std::uint8_t> piece = std::move(core.holdPiece);
    std::vector<std::uint8_t> exclusive = std::move(core.inExclusive);
    core = {};
    piece.clear();
    exclusive.clear();
    piece.reserve(kPacedPiece);
    exclusive.reserve(kExclusiveLimit + 1);
    core.holdPiece = std::move(piece);
    core.inExclusive = std::move(exclusive);
}

void writeCommandLocked(std::uint8_t c) {
    if (core.uart) {
        if (c == 0xFF) core.uart = false;  // the only command UART mode knows, without an ACK
        return;
    }
    if (c == 0xFF) {
        // The reset must come before the acknowledge, because it empties the output queue.
        resetCore();
        pushAck(c);
        return;
    }
    if (replyCommand(c)) return;
    // Queued before the command acts, so bytes the command itself produces come after it: 0x95
    // yields 0xFE and later 0xFD.
    pushAck(c);
    if (c < 0x30 && (c & 0x0F) < 0x0C)
        transport(c);
    else if (c < 0x40)
        modeCommand(c);
    else
        otherCommand(c);
}

// A command's data phase opens when the host reads the acknowledge, not when it writes the
// command. Data written in between still goes to whatever was waiting before.
void ackRead(std::uint8_t command) {
    if (command >= 0xE0 && command <= 0xEF) {
        core.paramCommand = command;
        withdrawRequest();
    } else if (command >= 0xD0 && command <= 0xD7) {
        core.hold = Hold::ChannelMessage;
        core.holdTrack = command - 0xD0;
        withdrawRequest();
    } else if (command == 0xDF) {
        core.hold = Hold::SystemMessage;
        withdrawRequest();
    }
}

void writeDataLocked(std::uint8_t b) {
    if (core.uart) return sendMidi({b});
    // The order of these tests is the priority of the data port: parameter, then message hold,
    // then answer. An answer already begun is kept and goes on when the others are done.
    if (core.paramCommand >= 0) {
        auto command = static_cast<std::uint8_t>(core.paramCommand);
        // Cleared before issueRequest, which refuses to ask while a parameter is due.
        core.paramCommand = -1;
        executeParam(command, b);
        return issueRequest();
    }
    if (core.hold == Hold::ChannelMessage) return channelHoldByte(b);
    if (core.hold == Hold::SystemMessage) return systemHoldByte(b);
    if (core.answer.target >= 0) return answerByte(b);
    ++core.counters.droppedDataWrites;
}

// ---- Ticks ------------------------------------------------------------------------------------

bool clockRuns() {
    // While nothing uses the clock, ticks pass without moving the metronome phase or any counter.
    return core.playing || core.recording || core.clockToHost || core.metronome != Metronome::Off;
}

void metronomeTick() {
    if (++core.beatTick < beatLength()) return;
    core.beatTick = 0;
    // Guards the modulo below against 0 beats per measure.
    int beats = core.beatsPerMeasure == 0 ? 1 : core.beatsPerMeasure;
    core.beatInMeasure = (core.beatInMeasure + 1) % beats;
    // A new measure during recording is reported as a timed 0xF9, and the next recorded unit
    // counts from it.
    if (core.beatInMeasure == 0 && core.recording && core.measureEndToHost) {
        pushUnit({static_cast<std::uint8_t>(core.recordCounter > 0xEF ? 0xEF : core.recordCounter),
                  0xF9});
        core.recordCounter = 0;
    }
    click();
}

void advanceOne() {
    if (core.clickSounding && --core.clickOffIn == 0) clickOff();
    if (core.playing) {
        ++core.playTick;
        if (sendsMidiClock() && core.playTick % static_cast<std::uint32_t>(core.timebase / 24) == 0)
            sendMidi({0xF8});
        fireFirstDue();
        issueRequest();
    }
    // The record counter first: a measure end at this tick counts this tick too.
    if (core.recording && ++core.recordCounter >= kOverflowTicks) {
        pushUnit({0xF8});
        core.recordCounter = 0;
    }
    metronomeTick();
    if (core.clockToHost) {
        core.clockToHostAccumulated += 4;
        while (core.clockToHostAccumulated >= core.clockToHostQuarters) {
            core.clockToHostAccumulated -= core.clockToHostQuarters;
            pushUnit({0xFD});
        }
    }
    // Where the answers to this tick's requests would have played one at a time: after the
    // tick's own work.
    if (core.playing) {
        fireRestDue();
        issueRequest();
    }
}

// ---- Quiet ticks -------------------------------------------------------------------------------

// The coming ticks before the first that does something; `most` when none within reach.
// Without `countRequests`, the requests the read-ahead would make are left out.
std::uint32_t quietTicksAhead(std::uint32_t most, bool countRequests) {
    if (!clockRuns() || core.uart || core.source != Source::Internal || core.recording ||
        core.standby || core.hold != Hold::None || core.holdExclusive || core.paramCommand >= 0)
        return 0;
    std::int64_t quiet = most;
    auto workIn = [&quiet](std::int64_t ticks) { quiet = std::min(quiet, ticks - 1); };
    if (core.clickSounding) workIn(core.clickOffIn);
    if (core.metronome != Metronome::Off)
        workIn(std::int64_t{beatLength()} - std::int64_t{core.beatTick});
    if (core.clockToHost) workIn((core.clockToHostQuarters - core.clockToHostAccumulated + 3) / 4);
    if (core.playing) {
        const std::int64_t now = core.playTick;
        const std::int64_t clocks = core.timebase / 24;
        if (sendsMidiClock() && clocks > 0) workIn(clocks - now % clocks);
        for (const Requester& q : core.requesters)
            if (!q.items.empty()) workIn(std::int64_t{q.items.front().due} - now);
    }
    if (!countRequests || !core.playing || core.outstanding >= 0)
        return static_cast<std::uint32_t>(std::max<std::int64_t>(quiet, 0));
    if (requestsAtWork) {
        // Asking ahead went out with the last work; a request still wanted now is one that
        // could not go out (no room for the host), so the next tick tries again.
        const auto reach = static_cast<std::uint32_t>(std::max<std::int64_t>(quiet, 0)) + 1;
        for (const Requester& q : core.requesters)
            if (wantsItem(q, reach)) return 0;
        return static_cast<std::uint32_t>(std::max<std::int64_t>(quiet, 0));
    }
    // A request goes out at the tick after which the last item answered falls due.
    for (const Requester& q : core.requesters)
        if (q.streaming && !q.items.full())
            workIn(q.items.empty() ? 0 : std::int64_t{q.items.back().due} - 1 - core.playTick);
    return static_cast<std::uint32_t>(std::max<std::int64_t>(quiet, 0));
}

// A data write may have brought work nearer than the clock planned, or changed the tempo.
bool planOvertaken() {
    if (!core.planned) return false;
    TickPeriod p = currentPeriod();
    return core.ticksRun + quietTicksAhead(kMostPlanned) + 1 < core.planWorkAt ||
           p.numeratorNanos != core.planPeriod.numeratorNanos ||
           p.denominator != core.planPeriod.denominator;
}

// ---- MIDI In ----------------------------------------------------------------------------------

void realtimeIn(std::uint8_t b) {
    // At timebase 120 each clock grants 5 ticks. They are not run here but when vmpuAdvanceTicks
    // is next called.
    if (b == 0xF8) {
        if (core.source == Source::Midi)
            core.granted += static_cast<std::uint32_t>(core.timebase / 24);
        return;
    }
    if (b != 0xFA && b != 0xFB && b != 0xFC) return;  // F9 FD FE FF: never to the host
    // 0xFF marks a system message in the host's stream, as in commonIn and exclusiveEnd.
    if (core.realtimeToHost) pushUnit({0xFF, b});
    if (!core.realtimeAffection) return;
    if (b == 0xFC) {
        stopPlay();
        if (core.recording || core.standby) stopRecord();
        return;
    }
    if (b == 0xFA) {
        // A Start while playing begins again from tick 0: the notes the tracks left
        // sounding are ended, and the cleared tracks ask for their first items anew.
        stopPlay();
        clearPlayCounters();
    }
    // Recording starts before play, so the first tick that play advances is counted. A Continue
    // arrives here without the clear above and goes on from the current position.
    if (core.standby) startRecord(true);
    startPlay();
}

void commonIn(std::span<const std::uint8_t> message) {
    if (message[0] == 0xF1) return;
    if (core.commonToHost) {
        std::array<std::uint8_t, 4> unit{0xFF};
        for (std::size_t i = 0; i < message.size(); ++i) unit[i + 1] = message[i];
        pushUnit({unit.data(), message.size() + 1});
    }
    // Any song position received while stopped returns play to tick 0; the position value itself
    // is not used.
    if (message[0] == 0xF2 && !core.playing) clearPlayCounters();
}

bool passesBenderRule(std::span<const std::uint8_t> m) {
    int kind = m[0] & 0xF0;
    // Controllers from 120 up are mode messages and depend on modeToHost alone. With bender off,
    // aftertouch, pitch bend and controllers 0-63 are held back, while 64-119 still pass.
    if (kind == 0xB0 && m[1] >= 120) return core.modeToHost;
    if (core.bender) return true;
    return !(kind == 0xA0 || kind == 0xD0 || kind == 0xE0 || (kind == 0xB0 && m[1] < 64));
}

void channelIn(std::span<const std::uint8_t> m, std::uint32_t ticksAgo) {
    // Thru comes before the channel and bender filters, which affect just what the host gets.
    if (core.thru) sendMidi(m);
    if ((core.channels >> (m[0] & 0x0F) & 1) == 0 || !passesBenderRule(m)) return;
    std::array<std::uint8_t, 4> unit{};
    if (core.recording) {
        // The message is dated back by ticksAgo and the rest stays in the counter. With a counter
        // of 50 and 3 ticks ago, the unit is stamped 47 and counting goes on from 3, so no time is
        // lost.
        std::uint32_t rc = core.recordCounter > ticksAgo ? core.recordCounter - ticksAgo : 0;
        unit[0] = static_cast<std::uint8_t>(rc > 0xEF ? 0xEF : rc);
        core.recordCounter = ticksAgo < core.recordCounter ? ticksAgo : core.recordCounter;
    } else if (!core.dataInStop) {
        return;
    }
    bool timed = core.recording || core.timingByteInStop;
    std::size_t at = timed ? 1 : 0;
    for (std::uint8_t b : m) unit[at++] = b;
    pushUnit({unit.data(), at});
}

// Too long to hand over whole: the message goes nowhere, and the host can tell.
void dropLongExclusive() {
    core.in.inExclusive = false;
    core.inExclusive.clear();
    if (core.exclusiveToHost) ++core.counters.droppedExclusiveUnits;
}

void exclusiveEnd() {
    if (core.exclusiveToHost && makeRoom(core.inExclusive.size() + 1)) {
        core.output.pushBack({0xFF, Tag::None, 0});
        for (std::uint8_t b : core.inExclusive) core.output.pushBack({b, Tag::None, 0});
    } else if (core.exclusiveToHost) {
        ++core.counters.droppedExclusiveUnits;
    }
    if (core.exclusiveThru) sendMidi(core.inExclusive);
    core.inExclusive.clear();
    core.in.inExclusive = false;
}

// Any half-received message is given up. Exclusive and the listed common messages also cancel
// running status, so later stray data bytes are ignored.
void statusIn(std::uint8_t b) {
    MidiInParse& in = core.in;
    in.common = 0;
    in.have = 0;
    if (b == 0xF0) {
        in.status = 0;
        in.inExclusive = true;
        core.inExclusive.assign(1, 0xF0);
    } else if (b < 0xF0) {
        in.status = b;
        in.need = dataCount(b);
    } else if (b == 0xF1 || b == 0xF2 || b == 0xF3) {
        in.status = 0;
        in.common = b;
        in.bytes[0] = b;
        in.have = 1;
        in.need = b == 0xF2 ? 2 : 1;
    } else if (b == 0xF6) {
        in.status = 0;
        const std::uint8_t tune[] = {0xF6};
        commonIn(tune);
    }
}

void dataIn(std::uint8_t b, std::uint32_t ticksAgo) {
    MidiInParse& in = core.in;
    if (in.common != 0) {
        in.bytes[static_cast<std::size_t>(in.have++)] = b;
        if (--in.need > 0) return;
        commonIn({in.bytes.data(), static_cast<std::size_t>(in.have)});
        in.common = 0;
        in.have = 0;
        return;
    }
    if (in.status == 0) return;
    // First data byte of a message: the status is put in front again, which handles running status
    // and a fresh status alike.
    if (in.have == 0) {
        in.bytes[0] = in.status;
        in.have = 1;
        in.need = dataCount(in.status);
    }
    in.bytes[static_cast<std::size_t>(in.have++)] = b;
    if (--in.need > 0) return;
    channelIn({in.bytes.data(), static_cast<std::size_t>(in.have)}, ticksAgo);
    in.have = 0;
}

void midiInByte(std::uint8_t b, std::uint32_t ticksAgo) {
    if (core.uart) return pushUnit({b});
    if (b >= 0xF8) return realtimeIn(b);
    if (core.in.inExclusive) {
        if (b < 0x80) {
            if (core.inExclusive.size() < kExclusiveLimit)
                core.inExclusive.push_back(b);
            else
                dropLongExclusive();
            return;
        }
        if (b == 0xF7) {
            core.inExclusive.push_back(b);
            return exclusiveEnd();
        }
        // Cut by a status byte: the unit is incomplete and goes nowhere.
        core.in.inExclusive = false;
        core.inExclusive.clear();
    }
    if (b >= 0x80)
        statusIn(b);
    else
        dataIn(b, ticksAgo);
}

void resetVirtualMpuState() {
    std::lock_guard hold(coreLock);
    resetCore();
}
TRAM_REGISTER_RESET(1000, resetVirtualMpuState);

}  // namespace

// ---- Public entry points: each takes the core lock ------------------------------------------

void configureVirtualMpu(const VirtualMpuOptions& o) {
    CoreAccess access;
    options = o;
}

void resetVirtualMpu() {
    resetVirtualMpuState();
}

std::uint8_t vmpuReadStatus() {
    CoreAccess access;
    // DRR (0x40) is never set: the interface takes every byte at once.
    return static_cast<std::uint8_t>(0x3F | (core.output.empty() ? 0x80 : 0x00));
}

std::uint8_t vmpuReadData() {
    CoreAccess access;
    if (core.output.empty()) return core.lastRead;
    OutByte o = core.output.popFront();
    core.lastRead = o.byte;
    if (o.tag == Tag::Ack) ackRead(o.arg);
    if (o.tag == Tag::Request) core.answer = {o.arg};
    return o.byte;
}

void vmpuWriteData(std::uint8_t byte) {
    void (*wake)() = nullptr;
    {
        CoreAccess access;
        writeDataLocked(byte);
        if (planOvertaken()) {
            core.planned = false;
            wake = planHook;
        }
    }
    if (wake) wake();
}

void vmpuWriteCommand(std::uint8_t command) {
    CoreAccess access;
    writeCommandLocked(command);
}

void vmpuHandOverExclusive() {
    CoreAccess access;
    if (core.holdExclusive) flushPiece();
}

bool vmpuHasOutput() {
    CoreAccess access;
    return !core.output.empty();
}

void vmpuAdvanceTicks(std::uint32_t ticks) {
    CoreAccess access;
    for (std::uint32_t i = 0; i < ticks; ++i) {
        if (core.source == Source::Midi) {
            if (core.granted == 0) break;
            --core.granted;
        }
        // Exclusive bytes written during the last tick leave as one piece.
        if (core.holdExclusive) flushPiece();
        if (clockRuns()) {
            advanceOne();
            ++core.ticksRun;
        }
        batch.flush(options.out);  // one hand-over per tick
    }
}

bool vmpuClockRunning() {
    CoreAccess access;
    return clockRuns();
}

bool vmpuFollowsMidiClock() {
    CoreAccess access;
    return core.source == Source::Midi;
}

std::uint32_t vmpuGrantedTicks() {
    CoreAccess access;
    return core.granted;
}

TickPeriod vmpuTickPeriod() {
    CoreAccess access;
    return currentPeriod();
}

std::uint32_t vmpuPlanQuietTicks(std::uint32_t most) {
    CoreAccess access;
    const std::uint32_t quiet = quietTicksAhead(std::min(most, kMostPlanned));
    core.planned = quiet > 0;
    core.planWorkAt = core.ticksRun + quiet + 1;
    core.planPeriod = currentPeriod();
    return quiet;
}

void setVmpuPlanHook(void (*hook)()) {
    CoreAccess access;
    planHook = hook;
}

void vmpuRequestAtWorkTicks(bool on) {
    CoreAccess access;
    requestsAtWork = on;
}

void vmpuMidiIn(std::span<const std::uint8_t> bytes, std::uint32_t ticksAgo) {
    CoreAccess access;
    for (std::uint8_t b : bytes) midiInByte(b, ticksAgo);
}

VirtualMpuCounters vmpuCounters() {
    CoreAccess access;
    return core.counters;
}

}  // namespace tram::platform
