// Offline rendering speed: a 60-second song of eight tracks of eighth notes (tempo 120,
// a General MIDI instrument each) played through the engine into the synthesizer at
// 44,100 Hz. Ends with "render_speed: X", the seconds of song rendered per second of work.
#include <chrono>
#include <cstdio>

#include "midi/song_render.h"
#include "platform/soft_synth.h"
#include "platform/state_reset.h"
#include "store/track_table.h"
#include "time/tempo_map.h"

namespace {

using namespace tram;

constexpr int kTracks = 8;
// Ticks per eighth: at 240 ticks a second, 240 notes of 60 ticks make 14,400 ticks, or 60 s.
constexpr std::uint32_t kEighth = 60;
constexpr std::uint32_t kNotes = 60 * 4;  // 60 s at two quarters a second

// Puts one program change and then kNotes notes in each track's list; false if the tempo is
// refused or a list cannot be allocated.
bool buildSong() {
    resetAllState();
    if (!time::setTempoInForce(0, 120, false)) return false;
    for (int t = 0; t < kTracks; ++t) {
        store::Track& track = store::trackTable.tracks[static_cast<std::size_t>(t)];
        // One slot more than the notes, for the program change at the head of the list.
        store::Event* e = store::allocateEventList(track.events, kNotes + 1);
        if (e == nullptr) return false;
        const auto channel = static_cast<std::uint8_t>(t);
        e[0] = {};
        e[0].status = 0xC0u | channel;
        // Programs 0, 8, 16 and so on up to 56, so no two tracks share one.
        e[0].data1 = static_cast<std::uint8_t>(t * 8);
        for (std::uint32_t i = 0; i < kNotes; ++i) {
            store::Event& note = e[i + 1];
            note.time = i * kEighth;
            note.status = 0x90u | channel;
            // Keys stay within 48 to 83; note 7 of track 2 gives 35 + 6 = 41, 41 % 36 = 5, key 53.
            note.data1 =
                static_cast<std::uint8_t>(48 + (i * 5 + static_cast<std::uint32_t>(t) * 3) % 36);
            note.data2 = 90;
            // 55 ticks, so each note ends 5 ticks before the next one starts.
            note.duration = kEighth - 5;
        }
        track.flags = 0;
    }
    // Runs once every list is filled, since the end depends on all the tracks.
    store::computeSongEnd();
    return true;
}

}  // namespace

int main() {
    if (!buildSong()) {
        std::fprintf(stderr, "render: the song does not fit\n");
        return 1;
    }
    auto font = platform::findSoundFont();
    if (!font) {
        std::fprintf(stderr, "render: %s\n", font.error().detail.c_str());
        return 1;
    }
    const int rate = midi::kDefaultRenderRate;
    auto synth = platform::SoftSynth::open(*font, rate);
    if (!synth) {
        std::fprintf(stderr, "render: %s\n", synth.error().detail.c_str());
        return 1;
    }
    // The clock starts after the font search and the synthesizer's opening, so neither counts as
    // rendering work.
    const auto start = std::chrono::steady_clock::now();
    auto song = midi::renderSong(**synth, rate);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!song) {
        std::fprintf(stderr, "render: %s\n", song.error().detail.c_str());
        return 1;
    }
    // Frames over rate: 2,646,000 frames at 44,100 Hz are 60 s.
    const double seconds = static_cast<double>(song->songFrames) / rate;
    std::printf("rendered %.1f s of song (%d tracks of eighth notes) in %.2f s with %s\n", seconds,
                kTracks, took.count(), font->c_str());
    std::printf("render_speed: %.1f\n", seconds / took.count());
    return 0;
}
