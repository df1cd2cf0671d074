// Drivers for the dialog scenarios: each declares a dialog, runs it on the
// headless screen with the case's keys, and returns its variables as text.
#include <cstdio>
#include <string>

#include "screen/dialog.h"
#include "support/scenario.h"
#include "time/field_scan.h"

namespace tram::test {
namespace {

using namespace std::literals;
using namespace screen;

// Musical time in 4/4 at 120 ticks per beat, enough to show the time hooks at work.
std::string demoFormat(std::uint32_t t) {
    char text[24];
    std::snprintf(text, sizeof text, "%u:%02u:%03u", t / 480 + 1, t % 480 / 120 + 1, t % 120);
    return text;
}
TypedTime demoParse(std::string_view text) {
    auto fields = time::scanFields<3>(text);
    TypedTime typed;
    if (fields.count > 0) typed.measure = fields.values[0];
    if (fields.count > 1) typed.beat = fields.values[1];
    if (fields.count > 2) typed.tick = fields.values[2];
    return typed;
}
std::uint32_t demoTicks(TypedTime t) {
    return (t.measure - 1) * 480 + (t.beat == 0 ? 0 : t.beat - 1) * 120 + t.tick;
}

struct DemoVariables {
    std::int16_t mode = 0;
    std::int16_t loop = 0;
    std::int16_t transpose = 0;
    std::uint16_t channel = 1;
    std::uint32_t start = 0;
    std::string name = "Piano";
    int auditions = 0;
};
DemoVariables demo;

// The dialog's own button: counts the audition and sets the channel, which the
// dialog then redraws (answer 3).
int auditionPressed(int key, int) {
    if (key != 'A') return 2;
    ++demo.auditions;
    demo.channel = 10;
    return 3;
}

Button auditionButton[] = {{"Audition", 0, 14, 44, 1}};

const DialogItem kDemoItems[] = {
    {2, 3, "Mode\0Replace\0Merge\0Overdub\0"sv, kOptionList},
    {2, 24, "Loop play", kCheckBox},
    {4, 24, "Transpose", kSignedItem, -48, 48},
    {7, 24, "Channel", kUnsignedItem, 1, 16},
    {10, 3, "Start", kTimeItem},
    {10, 28, "Name", kTextItem, 1, 12},
    {12, 3, "Alt-letter moves; Return accepts.", kStaticText},
    {14, 44, "", kButtonRow, 1, 0, auditionButton},
};
const DialogBox kDemoDialog{"Demo Settings", 18, 60, kDemoItems};

std::string runMultiItemDialog() {
    demo = {};
    createMessageLine();
    setTimeFieldHooks({demoFormat, demoParse, demoTicks});
    const int result = runDialogWithButtons(
        kDemoDialog, auditionPressed,
        {&demo.mode, &demo.loop, &demo.transpose, &demo.channel, &demo.start, &demo.name});
    char text[256];
    std::snprintf(text, sizeof text,
                  "result=%d\nmode=%d\nloop=%d\ntranspose=%d\nchannel=%u\nstart=%u\nname=%s\n"
                  "auditions=%d\n",
                  result, demo.mode, demo.loop, demo.transpose, demo.channel, demo.start,
                  demo.name.c_str(), demo.auditions);
    return text;
}
TRAM_SCENARIO_DRIVER("multi_item_dialog", runMultiItemDialog);

}  // namespace
}  // namespace tram::test
