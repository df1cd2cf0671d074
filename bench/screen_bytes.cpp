// Bytes the frame writer sends to the terminal for everyday actions in the program's screen
// (menu bar, position and status windows, the Track view), as start-up draws it on the
// headless screen in the Linux default mode on a terminal that knows REP: Down in the Track
// view, Return on a name field, a character typed into it, opening and closing a menu, and
// a full repaint. One line per case: "<case>_bytes: N (F frames)". The goal for Down is at
// most 197 bytes.
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "app/command_table.h"
#include "app/startup_steps.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/events.h"
#include "screen/menu.h"
#include "screen/mouse.h"
#include "screen/screen_output.h"
#include "views/view_framework.h"

namespace {

using namespace tram;
namespace keys = platform::key_codes;

struct Tally {
    std::size_t bytes = 0;
    int frames = 0;
};
Tally total;
std::vector<Tally> marks;  // the tally at each scripted pause

void countFrame(std::string_view frame) {
    total.bytes += frame.size();
    ++total.frames;
}

// Each scripted pause of one tick reaches the idle hook once: a mark between two actions.
void markPause() {
    marks.push_back(total);
}

void print(const char* label, const Tally& from, const Tally& to) {
    std::printf("%s_bytes: %zu (%d frames)\n", label, to.bytes - from.bytes,
                to.frames - from.frames);
}

bool startProgramScreen() {
    resetAllState();
    screen::setFrameSink(countFrame);
    screen::TermChoice choice;  // what TERM=xterm-256color gives
    choice.repeats = platform::RepeatSupport::Any;
    if (screen::initScreenWith(choice) == nullptr) return false;
    screen::hideCursor();
    screen::initMouse();
    app::selectMusicalTime();
    app::createTheStandingWindows();
    app::createTheMenuBar();
    app::initialiseTheStatusWindow();
    app::drawTheMarkers();
    app::openTheTrackView();
    screen::setIdleHook(markPause);
    return true;
}

}  // namespace

int main() {
    if (!startProgramScreen()) {
        std::printf("the screen could not be started\n");
        return 1;
    }
    // The view: Down, Right to the name, Return on it, a character, Return to keep it.
    for (int key :
         std::initializer_list<int>{keys::Down, keys::Right, keys::Return, 'x', keys::Return}) {
        platform::scriptIdle(1);
        platform::scriptKey(key);
    }
    platform::scriptIdle(1);
    platform::scriptKey(keys::F10);  // not the view's: the run ends
    if (views::runActiveView() != keys::F10 || marks.size() != 6) {
        std::printf("the Track view did not take the script (%zu pauses)\n", marks.size());
        return 1;
    }
    print("track_view_down", marks[0], marks[1]);
    print("return_on_name_field", marks[2], marks[3]);
    print("typed_character_in_name_field", marks[3], marks[4]);

    // A menu from the keyboard: opened, then closed with Escape.
    marks.clear();
    platform::scriptIdle(1);
    platform::scriptKey(keys::Escape);
    const Tally beforeMenu = total;
    screen::runMenuBar(app::menuBar(), 'F');
    if (marks.empty()) {
        std::printf("the menu did not wait for a key\n");
        return 1;
    }
    print("menu_open", beforeMenu, marks[0]);
    print("menu_close", marks[0], total);

    // Everything again, as after the terminal lost its picture.
    const Tally beforeRepaint = total;
    screen::repaintScreen();
    print("full_redraw", beforeRepaint, total);
    screen::setFrameSink(nullptr);
    resetAllState();
    return 0;
}
