// Shared by the interaction-kit tests: a headless screen with a mouse, and a
// snapshot of what the terminal shows taken the first time the program waits
// for input (the script's idle step), so a modal box can be looked at while open.
#pragma once
#include <string>
#include <vector>

#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "screen/events.h"
#include "screen/mouse.h"
#include "support/headless_screen.h"

namespace tram::test {

namespace keys = platform::key_codes;

struct ScreenSnapshot {
    std::vector<std::string> rows;
    std::vector<std::vector<std::uint8_t>> attributes;
    bool isTaken = false;
};

inline ScreenSnapshot& snapshot() {
    static ScreenSnapshot s;
    return s;
}

inline void takeSnapshot() {
    ScreenSnapshot& s = snapshot();
    if (s.isTaken) return;
    s.isTaken = true;
    for (int r = 0; r < platform::kScreenRows; ++r) {
        s.rows.push_back(screenRowText(r));
        std::vector<std::uint8_t> a;
        for (int c = 0; c < platform::kScreenColumns; ++c) a.push_back(screenAttribute(r, c));
        s.attributes.push_back(a);
    }
}

class KitTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen::initMouse();
        snapshot() = {};
        screen::setIdleHook(takeSnapshot);
        screen::setEventMask(screen::kEventKey | screen::kEventLeftPress);
    }
    // The columns of the first run of c on a row of the snapshot, as [first, last].
    static std::pair<int, int> spanOf(const std::string& row, char c) {
        auto first = row.find(c);
        auto last = row.rfind(c);
        return {static_cast<int>(first), static_cast<int>(last)};
    }
};

}  // namespace tram::test
