// A one-line message that waits for one key ("... Press a key..."). Until the
// screen manager installs its full-screen window form, the line goes to
// standard output and the key is read straight from the terminal.
#pragma once
#include <string_view>

namespace tram::app {

using KeyNoticeShower = void (*)(std::string_view line);

struct KeyNoticeState {
    KeyNoticeShower show = nullptr;  // nullptr: the plain form on standard output
};
extern KeyNoticeState keyNotice;
void resetKeyNotice();

void showKeyNotice(std::string_view line);

}  // namespace tram::app
