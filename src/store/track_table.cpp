#include "store/track_table.h"

#include "platform/state_reset.h"

namespace tram::store {

TrackTableState trackTable;

namespace {
int current = 0;
}  // namespace

void resetTrackTable() {
    trackTable = {};
}
void clearTrackTable() {
    trackTable = {};
}
void clearTrack(int) {}
int currentTrack() {
    return current;
}
void setCurrentTrack(int track) {
    current = track;
}
bool setName(Handle&, std::string_view) {
    return false;
}
std::string_view nameText(Handle) {
    return {};
}
bool setTrackName(int, std::string_view) {
    return false;
}
bool setTrackName2(int, std::string_view) {
    return false;
}
int countSelected() {
    return 0;
}
void setSelected(int, bool) {}
void toggleSelected(int) {}
void selectAll() {}
void selectNone() {}
void invertSelection() {}
int commandTrack() {
    return current;
}
Tick computeSongEnd() {
    return 0;
}
Tick songEnd() {
    return trackTable.songEnd;
}
EventRange trackRange(int, Tick, Tick) {
    return {};
}

TRAM_REGISTER_RESET(300, resetTrackTable);

}  // namespace tram::store
