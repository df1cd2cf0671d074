// Whether the song changed since it was last loaded, saved or made new. Every
// change to the song sets the mark (edit/, views/, recording, the app's
// commands); Load, Save and New clear it; the quit and New questions,
// auto-save and the status window's name line ask it.
#pragma once

namespace tram::store {

struct WorkChangedState {
    bool isWorkChanged = false;
};

extern WorkChangedState workChanged;
void resetWorkChanged();

void markWorkChanged();
void clearWorkChanged();
bool isWorkChanged();

}  // namespace tram::store
