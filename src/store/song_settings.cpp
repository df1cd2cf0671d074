/*
 * Keeps the settings record as stored and limits the locate delay on reading: a stored 1500 gives
 * 1000.
 */
#include "store/song_settings.h"

#include <algorithm>

#include "platform/state_reset.h"

namespace tram::store {

SongSettingsState songSettings;

void resetSongSettings() {
    songSettings = {};
}

std::uint16_t locateDelayTicks() {
    return std::min(songSettings.locateDelay, kMaxLocateDelay);
}

TRAM_REGISTER_RESET(300, resetSongSettings);

}  // namespace tram::store
