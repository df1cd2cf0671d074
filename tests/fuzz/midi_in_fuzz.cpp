// MIDI In bytes through the virtual interface and the driver's input state machine. The
// first byte picks the interface's modes; the rest is chunks of [length][bytes][ticks], so
// input, ticks and the host's reads interleave. Then the raw bytes also go straight into the
// driver's state machine, which must end every unit without reading past it. What the
// interface sends must reach the recorder as whole units: a timing byte and then a mark,
// a channel message (its status, or running status) with all its data bytes, or 0xF8 for
// a dropped message; or a lone timing overflow 0xF8. The librarian must get whole
// exclusive messages: 0xF0, data bytes, 0xF7. The driver's count of held notes must
// follow the notes the recorder got.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "platform/mpu_clock.h"
#include "platform/state_reset.h"
#include "platform/virtual_mpu.h"

namespace {
using namespace tram;

// An independent reading of the recorder's byte stream, unit by unit.
struct RecordStream {
    enum class Expect { Unit, AfterTiming, Data } expect = Expect::Unit;
    std::uint8_t status = 0;  // last channel status passed on
    int dataLeft = 0;
    bool checking = false;  // only bytes from the interface must form whole units
    bool inExclusive = false;
    int heldNotes = 0;  // note-ons less note-offs passed on, kept within 0-255
};
RecordStream stream;

int dataBytesOf(std::uint8_t status) {
    return status >= 0xC0 && status <= 0xDF ? 1 : 2;
}

void checkExclusive(std::uint8_t b) {
    if (!stream.checking) return;
    if (b == 0xF0) {
        if (stream.inExclusive) std::abort();  // the one before never ended
        stream.inExclusive = true;
        return;
    }
    if (!stream.inExclusive || (b >= 0x80 && b != 0xF7)) std::abort();
    if (b == 0xF7) stream.inExclusive = false;
}

// Both note kinds pass every filter the target sets, so the stream alone tells how
// many notes are held.
void endMessage(std::uint8_t velocity) {
    stream.expect = RecordStream::Expect::Unit;
    const int kind = stream.status & 0xF0;
    if (kind != 0x80 && kind != 0x90) return;
    stream.heldNotes += kind == 0x90 && velocity > 0 ? 1 : -1;
    stream.heldNotes = stream.heldNotes < 0 ? 0 : stream.heldNotes > 255 ? 255 : stream.heldNotes;
}

void checkRecorded(std::uint8_t b) {
    if (!stream.checking) return;
    switch (stream.expect) {
        case RecordStream::Expect::Unit:
            if (b <= 0xEF)
                stream.expect = RecordStream::Expect::AfterTiming;
            else if (b != 0xF8)
                std::abort();
            return;
        case RecordStream::Expect::AfterTiming:
            if (b == 0xF8 || b == 0xF9 || b == 0xFC) {
                stream.expect = RecordStream::Expect::Unit;
                return;
            }
            if (b >= 0x80 && b <= 0xEF) {
                stream.status = b;
                stream.dataLeft = dataBytesOf(b);
                stream.expect = RecordStream::Expect::Data;
                return;
            }
            if (b >= 0x80 || stream.status == 0) std::abort();
            stream.dataLeft = dataBytesOf(stream.status) - 1;
            if (stream.dataLeft == 0) return endMessage(b);
            stream.expect = RecordStream::Expect::Data;
            return;
        case RecordStream::Expect::Data:
            if (b >= 0x80) std::abort();
            if (--stream.dataLeft == 0) endMessage(b);
            return;
    }
}

void answer(int) {
    // A short answer keeps the play tracks asking, so requests interleave with input.
    mpu::mpuWriteData(0x10);
    mpu::mpuWriteData(0xF8);
}

void setUp(std::uint8_t modes) {
    resetAllState();
    stream = {};
    mpu::useMpuPort(mpu::virtualMpuPort());
    mpu::mpuInstall(2, 0x330);
    mpu::mpuInit();
    mpu::setTrackRequestHandler(answer);
    mpu::setRecordByteHandler(checkRecorded);
    mpu::openExclusiveReceive(checkExclusive);
    mpu::setRecordFilter(static_cast<std::uint8_t>(modes & 0x01 ? 0xFF : 0xDB));
    if (modes & 0x02) mpu::mpuExclusiveToHost(true);
    if (modes & 0x04) mpu::mpuDataInStopMode(true);
    if (modes & 0x08) mpu::mpuSetClockSource(1);
    if (modes & 0x10) mpu::mpuRealtimeAffection(true);
    if (modes & 0x20) mpu::mpuStartPlay(true);
    if (modes & 0x40) mpu::mpuStartRecord(true);
    if (modes & 0x80) mpu::mpuClockToHost(true);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    setUp(data[0]);
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    std::size_t at = 0;
    stream.checking = true;
    while (at < rest.size()) {
        std::size_t length = rest[at++] % 64;
        length = length > rest.size() - at ? rest.size() - at : length;
        platform::manualMidiIn(rest.subspan(at, length));
        at += length;
        if (at < rest.size()) platform::manualAdvanceTicks(rest[at++] % 32);
        platform::manualSpendGrantedTicks();
        // The interface hands over whole units and the service drains them all.
        if (stream.expect != RecordStream::Expect::Unit) std::abort();
        if (mpu::heldNotes() != stream.heldNotes) std::abort();
    }
    stream.checking = false;
    mpu::mpuStopRecord();
    mpu::mpuStopPlay();
    mpu::mpuReset();
    for (std::uint8_t b : rest) mpu::mpuInputByte(b);
    mpu::clearMpuHandlers();
    mpu::mpuRemove();
    return 0;
}
