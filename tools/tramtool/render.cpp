/*
 * Plays a song into a 16-bit stereo WAV file. The song is loaded first, then a sound font is
 * found, a synthesizer opened on it and the whole song rendered to memory before the file is
 * written, so a failure in an earlier step leaves the output untouched.
 */
#include <cstdio>
#include <vector>

#include "commands.h"
#include "midi/song_render.h"
#include "platform/safe_write.h"
#include "platform/soft_synth.h"

namespace tramtool {

namespace {

using namespace tram;

// Appends the low n bytes of v, lowest first: 44100 (0xAC44) with n = 4 gives 44 AC 00 00. n must
// not exceed 4, as shifting a 32-bit value by 32 is undefined.
void appendLittle(std::vector<std::uint8_t>& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A canonical 44-byte header and 16-bit stereo PCM.
std::vector<std::uint8_t> wavBytes(const std::vector<std::int16_t>& samples, int rate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    for (char c : {'R', 'I', 'F', 'F'}) out.push_back(static_cast<std::uint8_t>(c));
    // The RIFF size leaves out its own 8 bytes of tag and size, hence 44 - 8 = 36.
    appendLittle(out, 36 + dataBytes, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
        out.push_back(static_cast<std::uint8_t>(c));
    appendLittle(out, 16, 4);
    appendLittle(out, 1, 2);  // PCM
    appendLittle(out, 2, 2);  // stereo
    appendLittle(out, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second: 4 bytes a frame, so 176400 at 44100 Hz.
    appendLittle(out, static_cast<std::uint32_t>(rate) * 4, 4);
    appendLittle(out, 4, 2);
    appendLittle(out, 16, 2);
    for (char c : {'d', 'a', 't', 'a'}) out.push_back(static_cast<std::uint8_t>(c));
    appendLittle(out, dataBytes, 4);
    // The unsigned cast keeps the bit pattern of negative samples: -2 becomes FFFE, stored as FE
    // FF.
    for (std::int16_t s : samples) appendLittle(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

}  // namespace

// The same rate must reach the synthesizer, the renderer and the header, or the file would play at
// the wrong speed and pitch.
int runRender(const char* song, const char* wav, int rate) {
    if (!loadAnySong(song)) return kNotLoaded;
    auto font = platform::findSoundFont();
    if (!font) {
        std::fprintf(stderr, "Cannot render: %s\n", font.error().detail.c_str());
        return kNotLoaded;
    }
    auto synth = platform::SoftSynth::open(*font, rate);
    if (!synth) {
        std::fprintf(stderr, "Cannot render: %s\n", synth.error().detail.c_str());
        return kNotLoaded;
    }
    auto rendered = midi::renderSong(**synth, rate);
    if (!rendered) {
        std::fprintf(stderr, "Cannot render: %s\n", rendered.error().detail.c_str());
        return kNotLoaded;
    }
    auto written = platform::writeFileSafely(wav, wavBytes(rendered->samples, rate));
    if (!written) {
        std::fprintf(stderr, "Cannot save %s: %s\n", wav, written.error().detail.c_str());
        return kNotLoaded;
    }
    std::fprintf(stderr, "wrote %s: %.3f s of song and %.3f s of release at %d Hz (%s)\n", wav,
                 static_cast<double>(rendered->songFrames) / rate,
                 static_cast<double>(rendered->frames() - rendered->songFrames) / rate, rate,
                 font->c_str());
    return 0;
}

}  // namespace tramtool
