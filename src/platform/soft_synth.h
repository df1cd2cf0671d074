// The built-in General MIDI synthesizer on libfluidsynth: one instance renders MIDI
// messages into audio, for the synthesizer backend (through an audio driver) and for
// offline rendering (into a buffer). The sound font comes from TRAM_SOUNDFONT, else the
// first Debian one found under /usr/share/sounds/sf2/.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/result.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace tram::platform {

inline constexpr int kSynthNoSoundFont = 1;  // none found, or TRAM_SOUNDFONT names no file
inline constexpr int kSynthUnusable = 2;     // the synthesizer or the font would not load

// TRAM_SOUNDFONT when set (it must name a file), else default-GM.sf2, FluidR3_GM.sf2,
// TimGM6mb.sf2 under /usr/share/sounds/sf2/, the first that exists.
Result<std::string> findSoundFont();

class SoftSynth {
  public:
    // A synthesizer at `sampleRate` frames a second with the sound font loaded, or to be loaded
    // later with loadSoundFont (a large font is only read once an audio output has opened).
    static Result<std::unique_ptr<SoftSynth>> open(const std::string& soundFont, double sampleRate,
                                                   bool loadsFontNow = true);
    Result<Done> loadSoundFont();  // safe while an audio driver renders
    ~SoftSynth();
    SoftSynth(const SoftSynth&) = delete;
    SoftSynth& operator=(const SoftSynth&) = delete;

    // One complete MIDI message; real-time and common messages are ignored.
    void handle(std::span<const std::uint8_t> message);
    // The next `frames` frames, 16-bit stereo interleaved.
    void renderS16(int frames, std::int16_t* interleaved);
    // The next `frames` frames added into two float channels (effects mixed in).
    void renderFloat(int frames, float* left, float* right);

    const std::string& soundFont() const { return soundFont_; }
    fluid_settings_t* settings() const { return settings_; }

  private:
    SoftSynth() = default;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    std::string soundFont_;
};

}  // namespace tram::platform
