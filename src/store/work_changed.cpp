/*
 * Keeps one flag, not a count: a single clear undoes any number of marks, and the state reset
 * clears it too.
 */
#include "store/work_changed.h"

#include "platform/state_reset.h"

namespace tram::store {

WorkChangedState workChanged;

void resetWorkChanged() {
    workChanged = {};
}
TRAM_REGISTER_RESET(300, resetWorkChanged);

void markWorkChanged() {
    workChanged.isWorkChanged = true;
}
void clearWorkChanged() {
    workChanged.isWorkChanged = false;
}
bool isWorkChanged() {
    return workChanged.isWorkChanged;
}

}  // namespace tram::store
