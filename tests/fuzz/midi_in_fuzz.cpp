// MIDI In bytes through the virtual interface and the driver's input state machine. The
// first byte picks the interface's modes; the rest is chunks of [length][bytes][ticks], so
// input, ticks and the host's reads interleave. Then the raw bytes also go straight into the
// driver's state machine, which must end every unit without reading past it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "midi/mpu_driver.h"
#include "midi/mpu_port.h"
#include "platform/mpu_clock.h"
#include "platform/state_reset.h"
#include "platform/virtual_mpu.h"

namespace {
using namespace tram;

std::size_t recorded = 0;
std::size_t exclusive = 0;

void answer(int) {
    // A short answer keeps the play tracks asking, so requests interleave with input.
    midi::mpuWriteData(0x10);
    midi::mpuWriteData(0xF8);
}

void setUp(std::uint8_t modes) {
    resetAllState();
    midi::useMpuPort(midi::virtualMpuPort());
    midi::mpuInstall(2, 0x330);
    midi::mpuInit();
    midi::setTrackRequestHandler(answer);
    midi::setRecordByteHandler([](std::uint8_t) { ++recorded; });
    midi::openExclusiveReceive([](std::uint8_t) { ++exclusive; });
    midi::setRecordFilter(static_cast<std::uint8_t>(modes & 0x01 ? 0xFF : 0xDB));
    if (modes & 0x02) midi::mpuExclusiveToHost(true);
    if (modes & 0x04) midi::mpuDataInStopMode(true);
    if (modes & 0x08) midi::mpuSetClockSource(1);
    if (modes & 0x10) midi::mpuRealtimeAffection(true);
    if (modes & 0x20) midi::mpuStartPlay(true);
    if (modes & 0x40) midi::mpuStartRecord(true);
    if (modes & 0x80) midi::mpuClockToHost(true);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    setUp(data[0]);
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t length = rest[at++] % 64;
        length = length > rest.size() - at ? rest.size() - at : length;
        platform::manualMidiIn(rest.subspan(at, length));
        at += length;
        if (at < rest.size()) platform::manualAdvanceTicks(rest[at++] % 32);
        platform::manualSpendGrantedTicks();
    }
    midi::mpuStopRecord();
    midi::mpuStopPlay();
    midi::mpuReset();
    for (std::uint8_t b : rest) midi::mpuInputByte(b);
    midi::clearMpuHandlers();
    midi::mpuRemove();
    return 0;
}
