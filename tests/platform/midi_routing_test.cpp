// The one rule for where MIDI goes: a named destination wins, then the saved port, then auto;
// when one backend serves both directions; the peer rule of the ALSA sequencer; and the
// start-up line cut to the message line.
#include "platform/midi_routing.h"

#include <gtest/gtest.h>

#include "platform/midi_backend_alsa.h"

namespace tram::platform {
namespace {

const BackendSpec kAuto{};

TEST(MidiRouting, NamedWinsThenSavedThenAuto) {
    // The plans as the backend words they stand for.
    struct Case {
        const char* out;
        const char* in;
        const char* savedOut;
        const char* savedIn;
        const char* outPlan;
        bool outSaved;
        const char* inPlan;
        bool inSaved;
        bool isShared;
    };
    const Case cases[] = {
        // Nothing named, nothing saved: auto for both, one backend.
        {"", "", "", "", "auto", false, "auto", false, true},
        // A saved port is used where the variable is unset or auto...
        {"", "", "jack:fs:midi_00", "", "jack:fs:midi_00", true, "auto", false, true},
        {"auto", "auto", "jack:fs:midi_00", "jack:keys:out", "jack:fs:midi_00", true,
         "jack:keys:out", true, true},
        // ...never where a destination is named.
        {"log:/tmp/l", "none", "jack:fs:midi_00", "jack:keys:out", "log:/tmp/l", false, "none",
         false, false},
        {"jack:other:in", "", "jack:fs:midi_00", "", "jack:other:in", false, "auto", false, false},
        // Saved ports of two backends are served by two.
        {"", "", "jack:fs:midi_00", "alsa:Keys:0", "jack:fs:midi_00", true, "alsa:Keys:0", true,
         false},
        // A saved line that is no port choice is not used.
        {"", "", "log:/tmp/x", "", "auto", false, "auto", false, true},
        // As named: shared only when both say the same.
        {"jack", "jack", "", "", "jack", false, "jack", false, true},
        {"jack", "alsa", "", "", "jack", false, "alsa", false, false},
    };
    for (const Case& c : cases) {
        const MidiRoutes r = planMidiRoutes(c.out, c.in, {c.savedOut, c.savedIn});
        SCOPED_TRACE(std::string(c.out) + " / " + c.in + " / " + c.savedOut + " / " + c.savedIn);
        ASSERT_TRUE(r.out.spec && r.in.spec);
        EXPECT_EQ(formatBackendSpec(*r.out.spec), c.outPlan);
        EXPECT_EQ(r.out.isSaved, c.outSaved);
        EXPECT_EQ(formatBackendSpec(*r.in.spec), c.inPlan);
        EXPECT_EQ(r.in.isSaved, c.inSaved);
        EXPECT_EQ(r.isShared, c.isShared);
    }
}

TEST(MidiRouting, AnUnknownWordIsNotUnderstoodAndNothingIsShared) {
    const MidiRoutes r = planMidiRoutes("fluid", "", {"jack:fs:midi_00", ""});
    EXPECT_FALSE(r.out.spec);
    EXPECT_FALSE(r.isShared);
}

TEST(MidiRouting, ASavedPortThatIsGoneFallsBackToAuto) {
    const RoutePlan saved{BackendSpec{BackendKind::Jack, "gone:in"}, true};
    EXPECT_EQ(*withoutSaved(saved).spec, kAuto);
    EXPECT_FALSE(withoutSaved(saved).isSaved);
    const RoutePlan named{BackendSpec{BackendKind::Jack, "named:in"}, false};
    EXPECT_EQ(*withoutSaved(named).spec, *named.spec);
}

TEST(MidiRouting, SpecsReadBackAsWritten) {
    for (const char* text : {"jack:fluidsynth:midi_00", "alsa:FLUID Synth (42):0", "alsa", "none",
                             "log:/tmp/a b", "raw:/dev/snd/midiC1D0"})
        EXPECT_EQ(formatBackendSpec(*parseBackendSpec(text)), text);
}

TEST(AlsaPeers, SystemMidiThroughAndOurselvesDoNotCount) {
    EXPECT_FALSE(isAlsaPeer(0, "System", 129));
    EXPECT_FALSE(isAlsaPeer(14, "Midi Through", 129));
    EXPECT_FALSE(isAlsaPeer(129, "Trambelo", 129));
    EXPECT_TRUE(isAlsaPeer(128, "FLUID Synth (4711)", 129));
    EXPECT_TRUE(isAlsaPeer(20, "USB Keystation 49", 129));
}

TEST(MidiLine, CutInTheMiddleSoHeadAndTailStay) {
    EXPECT_EQ(fitLine("MIDI goes to ", "fs:midi_00", " through JACK.", 80),
              "MIDI goes to fs:midi_00 through JACK.");
    // 80 - 19 - 16 - 3 = 42 columns of the reason: 10 from its start, 32 from its end.
    const std::string reason =
        "/tmp/tram-AbCdEf/a/much/longer/path/log_out: No such device or address";
    const std::string cut = fitLine("MIDI goes nowhere: ", reason, " (README, MIDI).", 80);
    EXPECT_EQ(cut,
              "MIDI goes nowhere: /tmp/tram-...g_out: No such device or address (README, MIDI).");
    EXPECT_EQ(cut.size(), 80u);
}

}  // namespace
}  // namespace tram::platform
