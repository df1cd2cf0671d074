// Plays the song offline into audio: the playback engine on the virtual interface with the
// manual clock, every message handed to a synthesizer at its tick, and each tick rendered
// as long as the tempo in force makes it (the interface's own tick period, remainders
// carried). Ends at All End, then renders the release until it is silent, 2 s at most.
// Runs as fast as the synthesizer renders.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/result.h"
#include "platform/soft_synth.h"

namespace tram::midi {

inline constexpr int kDefaultRenderRate = 44100;
inline constexpr double kMostRenderTailSeconds = 2.0;
inline constexpr int kRenderBlockFrames = 64;  // the tail is judged silent block by block
inline constexpr int kSilentPeak = 32;         // a block whose samples all stay below is silent

struct RenderedSong {
    std::vector<std::int16_t> samples;  // stereo, interleaved
    std::uint64_t songFrames = 0;       // frames up to All End
    std::uint64_t frames() const { return samples.size() / 2; }
};

// Renders the song from tick 0 through `synth` at `rate` frames a second. Leaves the
// interface reset and without a sink.
Result<RenderedSong> renderSong(platform::SoftSynth& synth, int rate);

}  // namespace tram::midi
