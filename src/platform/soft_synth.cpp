/*
 * Turns complete MIDI messages into stereo audio through libfluidsynth. A caller picks a font
 * path, opens an instance with it, feeds messages in and then pulls frames out; the notes and
 * controllers sounding in between live in the library's synth object. Failures while finding a
 * font or opening come back as an Error, while message handling and rendering report nothing. If
 * the font was not loaded on opening, loadSoundFont must run before notes can sound.
 */
#include "platform/soft_synth.h"

#include <cstdlib>
#include <filesystem>

#include <fluidsynth.h>

namespace tram::platform {

namespace {

constexpr double kSynthGain = 0.5;

// Tried from the top, so the order is the preference.
constexpr const char* kDebianFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

bool isFile(const std::string& path) {
    // The error_code overload makes an unreadable path count as no file instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The library's own messages would land on the terminal the program draws on.
void quietly(int, const char*, void*) {}

void silenceLibrary() {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, quietly, nullptr);
}

}  // namespace

Result<std::string> findSoundFont() {
    // An empty variable counts as unset. A name that leads to no file is an error, with no
    // fallback to the list below.
    if (const char* named = std::getenv("TRAM_SOUNDFONT"); named != nullptr && *named != '\0') {
        if (isFile(named)) return std::string(named);
        return Error{kSynthNoSoundFont, std::string("TRAM_SOUNDFONT names no file: ") + named};
    }
    for (const char* path : kDebianFonts)
        if (isFile(path)) return std::string(path);
    return Error{kSynthNoSoundFont,
                 "no sound font in /usr/share/sounds/sf2/ (set TRAM_SOUNDFONT to one)"};
}

Result<std::unique_ptr<SoftSynth>> SoftSynth::open(const std::string& soundFont, double sampleRate,
                                                   bool loadsFontNow) {
    // Comes first because the library may already log while settings and synth are created.
    silenceLibrary();
    // Owned from the start, so each early return frees whatever was made so far.
    std::unique_ptr<SoftSynth> s(new SoftSynth);
    s->soundFont_ = soundFont;
    s->settings_ = new_fluid_settings();
    if (s->settings_ == nullptr) return Error{kSynthUnusable, "the synthesizer cannot start"};
    fluid_settings_setnum(s->settings_, "synth.sample-rate", sampleRate);
    // The library's default gain leaves a single note near -30 dB of full scale.
    fluid_settings_setnum(s->settings_, "synth.gain", kSynthGain);
    // Playing is driven from outside; nothing may reach for MIDI ports or a shell.
    fluid_settings_setint(s->settings_, "synth.threadsafe-api", 1);
    s->synth_ = new_fluid_synth(s->settings_);
    if (s->synth_ == nullptr) return Error{kSynthUnusable, "the synthesizer cannot start"};
    if (loadsFontNow) {
        if (auto loaded = s->loadSoundFont(); !loaded) return loaded.error();
    }
    return s;
}

Result<Done> SoftSynth::loadSoundFont() {
    // The 1 resets the channels' presets, so they take their instruments from the new font.
    if (fluid_synth_sfload(synth_, soundFont_.c_str(), 1) == FLUID_FAILED)
        return Error{kSynthUnusable, "the sound font " + soundFont_ + " does not load"};
    return Done{};
}

SoftSynth::~SoftSynth() {
    // The synth uses the settings, so it goes first.
    if (synth_ != nullptr) delete_fluid_synth(synth_);
    if (settings_ != nullptr) delete_fluid_settings(settings_);
}

void SoftSynth::handle(std::span<const std::uint8_t> m) {
    if (m.empty()) return;
    const int channel = m[0] & 0x0F;
    // A missing data byte reads as 0.
    const int d1 = m.size() > 1 ? m[1] & 0x7F : 0;
    const int d2 = m.size() > 2 ? m[2] & 0x7F : 0;
    switch (m[0] >> 4) {
        case 0x8:
            fluid_synth_noteoff(synth_, channel, d1);
            break;
        case 0x9:
            // Note-on with velocity 0 is MIDI's other form of note-off.
            if (d2 == 0)
                fluid_synth_noteoff(synth_, channel, d1);
            else
                fluid_synth_noteon(synth_, channel, d1, d2);
            break;
        case 0xA:
            fluid_synth_key_pressure(synth_, channel, d1, d2);
            break;
        case 0xB:
            fluid_synth_cc(synth_, channel, d1, d2);
            break;
        case 0xC:
            fluid_synth_program_change(synth_, channel, d1);
            break;
        case 0xD:
            fluid_synth_channel_pressure(synth_, channel, d1);
            break;
        case 0xE:
            // The low seven bits come first: E0 00 40 gives 0x40 << 7 | 0 = 8192, the centre.
            fluid_synth_pitch_bend(synth_, channel, d2 << 7 | d1);
            break;
        default:
            if (m[0] == 0xF0 && m.size() >= 2) {
                // The library wants the body without F0 and F7: of the six bytes F0 7E 7F 09 01
                // F7, four are passed.
                const std::size_t inner = m.back() == 0xF7 ? m.size() - 2 : m.size() - 1;
                fluid_synth_sysex(synth_, reinterpret_cast<const char*>(m.data() + 1),
                                  static_cast<int>(inner), nullptr, nullptr, nullptr, 0);
            }
            break;
    }
}

void SoftSynth::renderS16(int frames, std::int16_t* interleaved) {
    // Both channels share one buffer: left starts at 0, right at 1, each stepping by 2.
    fluid_synth_write_s16(synth_, frames, interleaved, 0, 2, interleaved, 1, 2);
}

void SoftSynth::renderFloat(int frames, float* left, float* right) {
    float* out[] = {left, right};
    // The reverb and chorus pairs point at the dry buffers, so effects are summed into them. The
    // library adds to what is there, so the caller clears both first.
    float* fx[] = {left, right, left, right};
    fluid_synth_process(synth_, frames, 4, fx, 2, out);
}

}  // namespace tram::platform
