#include "workfile/song_clear.h"

#include "edit/clipboard.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "sysx/comments.h"
#include "sysx/sysx_banks.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/pitch_names.h"
#include "time/region_memory.h"
#include "time/smpte.h"
#include "time/tempo_map.h"

namespace tram::workfile {

void clearSong() {
    // Before anything is read, so a load has the room they held; undo entries
    // would act on the wrong song.
    edit::clearClipboard();
    store::clearUndo();
    store::clearTrackTable();
    time::resetTempoMap();
    time::resetMeterMap();
    time::resetMarkers();
    time::resetRegionMemory();
    sysx::resetSysexBanks();
    sysx::resetComments();
    store::resetSongSettings();
    time::setTimebase(time::kTimebase);
}

// Returned by value, so the copy stays as it was while a load changes the globals.
KeptAcrossNew keptAcrossNew() {
    return {time::keySignature.tonic, time::smpte.fps, time::smpte.smpteOffset};
}

void restoreKeptAcrossNew(const KeptAcrossNew& kept) {
    time::setKeySignature(kept.tonic);
    time::setFrameRate(kept.fps);
    time::setSmpteOffset(kept.smpteOffset);
}

}  // namespace tram::workfile
