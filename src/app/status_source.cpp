/*
 * Supplies the status window with its contents through hooks, so the window can ask for values
 * without knowing the song. Each call of currentStatusValues gathers a fresh snapshot from the
 * song stores, the tempo and meter maps and the program's own state; nothing is kept here between
 * calls. Presses go the other way: the play and record actions are turned into function keys and
 * looked up in the command table.
 */
#include "app/status_source.h"

#include <string>

#include "app/command_table.h"
#include "app/options.h"
#include "app/song_files.h"
#include "edit/clipboard.h"
#include "platform/key_codes.h"
#include "store/heapmem.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "store/work_changed.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/pitch_names.h"
#include "time/tempo_map.h"

namespace tram::app {

namespace {

using platform::KeyCode;

// The track table and the status window number the auto-shuttle bits differently.
std::uint8_t statusShuttleBits(std::uint8_t stored) {
    // Stored bits other than these three are dropped, so a further shuttle flag would need its own
    // line here.
    std::uint8_t bits = 0;
    if ((stored & store::kShuttleRewind) != 0) bits |= screen::kShuttleRewind;
    if ((stored & store::kShuttleStop) != 0) bits |= screen::kShuttleStop;
    if ((stored & store::kShuttleRestart) != 0) bits |= screen::kShuttleRestart;
    return bits;
}

std::uint32_t trackEventTotal() {
    std::uint32_t total = 0;
    for (const store::Track& track : store::trackTable.tracks) total += track.events.count;
    return total;
}

bool interfacePresent() {
    return startup.isMpuPresent;
}

// A key without a command in the table does nothing.
void runKeyCommand(int key) {
    if (const Command* c = commandForKey(key)) runCommandIfEnabled(*c);
}
void playAction() {
    runKeyCommand(KeyCode::F4);
}
void recordAction() {
    runKeyCommand(KeyCode::F3);
}

}  // namespace

screen::StatusValues currentStatusValues() {
    screen::StatusValues v;
    // Tempo and meter are both read at this one tick, so they describe the same place in the song.
    const store::Tick now = time::nowTick();
    v.tempo = static_cast<unsigned>(time::tempoAtTick(now));
    v.tempoOffset = time::relativeTempoText(time::currentTempoOffsetValue());
    const time::MeterEntry meter = time::meterAtTick(now);
    v.meterNumerator = meter.numerator;
    v.meterDenominatorExponent = meter.denominatorExponent;
    // The remainder keeps the index within twelve names: a tonic of 14 reads entry 2.
    v.keyName = std::string(time::kTonicNames[time::keySignature.tonic % 12]);
    // A one-letter name gets a trailing blank, so "C" fills the same two columns as "Db".
    if (v.keyName.size() < 2) v.keyName += ' ';
    v.isPlaying = isPlaying();
    v.isRecording = isRecording();
    v.isWorkChanged = store::isWorkChanged();
    v.fileName = currentFileName();
    v.autoShuttle = statusShuttleBits(store::trackTable.shuttleFlags);
    v.isPunchIn = store::songSettings.punchEnabled != 0;
    v.mainEvents = trackEventTotal();
    v.scrapEvents = edit::clipboardEventCount();
    v.freeHeapBytes = store::freeBytes();
    return v;
}

void installStatusHooks() {
    screen::setStatusHooks(
        {currentStatusValues, interfacePresent, playAction, recordAction, notYetAvailable});
}

}  // namespace tram::app
