// The built-in synthesizer as a MIDI destination: the sound font of findSoundFont, audio
// through one of libfluidsynth's own drivers (TRAM_SYNTH_AUDIO names one; else PipeWire,
// PulseAudio, ALSA, then JACK, the first that opens). Each message sounds at its due time
// inside the audio stream, a fixed latency later, with no buffer jitter. Output only.
#pragma once
#include <memory>
#include <string>

#include "platform/midi_backend.h"

namespace tram::platform {
Result<std::unique_ptr<MidiBackend>> openSynthBackend(bool forOutput);
}  // namespace tram::platform
