// tramtool's commands beyond reading work files: convert between work files and Standard
// MIDI Files, and render a song to a WAV file. Each returns tramtool's exit code and prints
// its summary and its errors on stderr.
#pragma once

namespace tramtool {

inline constexpr int kUsageError = 1;
inline constexpr int kNotLoaded = 2;

// By the extensions: .mid or .midi and .wrk, in any case, either way round.
int runConvert(const char* in, const char* out);
// SONG is a work file or a MIDI file; the WAV is 16-bit stereo at `rate` frames a second.
int runRender(const char* song, const char* wav, int rate);

// Loads a work file or imports a MIDI file into the song; false (reason printed) when not.
bool loadAnySong(const char* path);

}  // namespace tramtool
