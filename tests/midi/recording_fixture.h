// Recording tests' fixture: the playback fixture with scripted foreground hooks ("Keep take?"
// answers, beeps, keys, and waits that move the manual clock or feed a clock master's
// messages), and a track read back as plain records.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <vector>

#include "midi/recording.h"
#include "platform/foreground_hooks.h"
#include "play_fixture.h"
#include "store/song_settings.h"

namespace tram::midi::test {

// An event as the track holds it.
struct Rec {
    store::Tick time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::uint16_t duration;
    bool operator==(const Rec&) const = default;
};
inline void PrintTo(const Rec& e, std::ostream* os) {
    *os << "{" << e.time << ", " << std::hex << int{e.status} << ", " << int{e.data1} << ", "
        << int{e.data2} << std::dec << ", " << e.duration << "}";
}

struct Scripted {
    std::deque<int> keepAnswers;  // what "Keep take?" gets, one a question
    int questions = 0;
    int beeps = 0;
    int keyAfterWaits = -1;  // a key arrives after this many waits (-1 never)
    int waits = 0;
    std::uint32_t ticksPerWait = 10;
    std::deque<Bytes> master;  // under the MIDI clock: what the clock master sends, a wait each
};
inline Scripted script;

class RecordingTest : public PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        script = {};
        store::songSettings.countIn = 0;
        store::songSettings.sendSongPosition = 0;
        platform::ForegroundHooks hooks;
        hooks.askKeepTake = [] {
            ++script.questions;
            if (script.keepAnswers.empty()) return 1;
            const int a = script.keepAnswers.front();
            script.keepAnswers.pop_front();
            return a;
        };
        hooks.beep = [] { ++script.beeps; };
        hooks.waitBriefly = [] {
            ++script.waits;
            if (script.master.empty()) return platform::manualAdvanceTicks(script.ticksPerWait);
            platform::manualMidiIn(script.master.front());
            script.master.pop_front();
            platform::manualSpendGrantedTicks();
        };
        hooks.takeKey = [] { return script.waits == script.keyAfterWaits ? 27 : 0; };
        platform::setForegroundHooks(hooks);
    }
    void TearDown() override {
        if (isRecording()) stopRecording(false);
        platform::setForegroundHooks({});
        PlayTest::TearDown();
    }
    static void at(std::uint32_t ticks, Bytes midi) {
        platform::manualAdvanceTicks(ticks);
        platform::manualMidiIn(midi);
    }
    static std::vector<Rec> trackEvents(int track) {
        std::vector<Rec> out;
        const store::EventList& list =
            store::trackTable.tracks[static_cast<std::size_t>(track)].events;
        for (std::uint32_t i = 0; i < list.count; ++i) {
            const store::Event& e = store::eventAddress(list)[i];
            out.push_back(
                {e.time, static_cast<std::uint8_t>(e.status), e.data1, e.data2, e.duration});
        }
        return out;
    }
};

}  // namespace tram::midi::test
