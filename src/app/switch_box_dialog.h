// The "Switch Controller Ports" dialog (Settings > Switch box, Ctrl-W): which
// input each of the MIDI switch box's four ports takes. Activate sends the
// values now shown to the box, Save also makes them the settings file's; Cancel
// puts the values of before back. The box is sent the values once more on closing.
#pragma once

namespace tram::app {

void switchBoxCommand();

}  // namespace tram::app
