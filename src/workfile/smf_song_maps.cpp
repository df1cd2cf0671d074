/*
 * Collects tempo, meter and key meta events into song maps, then loads them into the song.
 * defaultSmfMaps puts one entry in each map; the add functions look only at the last entry and
 * replace it or append after it, so events must come in time order. installSmfMaps hands the
 * finished maps over as byte images and fills region slots from the markers.
 */
#include "workfile/smf_song_maps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "store/event_list.h"
#include "time/pitch_names.h"
#include "time/region_memory.h"

namespace tram::workfile {

namespace {

constexpr std::uint32_t kFileDefaultTempo = 120;

time::MeterEntry meterOf(std::uint16_t measure, std::uint32_t startTick, std::uint8_t numerator,
                         std::uint8_t exponent) {
    time::MeterEntry entry;
    entry.measure = measure;
    entry.startTick = startTick;
    entry.numerator = numerator;
    entry.denominatorExponent = exponent;
    entry.ticksPerBeat = time::ticksPerBeatFor(exponent);
    entry.ticksPerMeasure = static_cast<std::uint16_t>(entry.ticksPerBeat * numerator);
    return entry;
}

// Packs the fields back to back at offsets 0, 4, 8 and 10, 18 bytes an entry, the same entry size
// a work file's tempo chunk has.
std::vector<std::uint8_t> tempoImage(const std::vector<time::TempoEntry>& entries) {
    std::vector<std::uint8_t> image(entries.size() * time::kTempoEntryBytes);
    std::uint8_t* at = image.data();
    for (const time::TempoEntry& e : entries) {
        std::memcpy(at, &e.startTick, 4);
        std::memcpy(at + 4, &e.startFrame, 4);
        std::memcpy(at + 8, &e.tempo, 2);
        std::memcpy(at + 10, &e.microsecondsPerTick, 8);
        at += time::kTempoEntryBytes;
    }
    return image;
}

// Copies the entries whole, so MeterEntry in memory must have exactly the image's layout and be
// kMeterEntryBytes long.
std::vector<std::uint8_t> meterImage(const std::vector<time::MeterEntry>& entries) {
    std::vector<std::uint8_t> image(entries.size() * time::kMeterEntryBytes);
    std::memcpy(image.data(), entries.data(), image.size());
    return image;
}

}  // namespace

// addSmfTempo and addSmfMeter call back() without an empty check, so a collection has to start
// from these maps.
SmfSongMaps defaultSmfMaps() {
    SmfSongMaps maps;
    time::TempoEntry first;
    first.tempo = kFileDefaultTempo;
    first.microsecondsPerTick = time::microsecondsPerTickFor(kFileDefaultTempo);
    maps.tempos.push_back(first);
    maps.meters.push_back(meterOf(1, 0, 4, 2));
    return maps;
}

void addSmfTempo(SmfSongMaps& maps, std::uint32_t tick, std::uint32_t microsPerQuarter) {
    // Zero would divide by zero below; such an event is ignored and not counted as dropped.
    if (microsPerQuarter == 0) return;
    if (tick > store::kMaxEventTime) {
        ++maps.dropped;
        return;
    }
    // 500000 microseconds give tempo 120; 200000 give 300, which is clamped to 250 and counted in
    // tempoClamps.
    const double exact = 60'000'000.0 / microsPerQuarter;
    const int whole = static_cast<int>(std::lround(exact));
    const int tempo = std::clamp(whole, time::kMinTempo, time::kMaxTempo);
    if (tempo != whole) ++maps.tempoClamps;
    time::TempoEntry entry;
    entry.startTick = tick;
    entry.tempo = static_cast<std::uint16_t>(tempo);
    entry.microsecondsPerTick = time::microsecondsPerTickFor(tempo);
    // A later change at the same tick wins; the map needs strictly increasing ticks.
    if (maps.tempos.back().startTick == tick)
        maps.tempos.back() = entry;
    else
        maps.tempos.push_back(entry);
}

void addSmfMeter(SmfSongMaps& maps, std::uint32_t tick, std::uint8_t numerator,
                 std::uint8_t denominatorPower) {
    if (tick > store::kMaxEventTime) {
        ++maps.dropped;
        return;
    }
    const auto n = static_cast<std::uint8_t>(std::clamp<int>(numerator, 1, time::kMaxNumerator));
    const auto e =
        static_cast<std::uint8_t>(std::min<int>(denominatorPower, time::kMaxDenominatorExponent));
    const time::MeterEntry& current = maps.meters.back();
    // A change inside a measure takes effect at the next bar line.
    const std::uint32_t since = tick - current.startTick;
    // Rounds up to whole measures. With 480 ticks per measure from tick 0 in measure 1, a change
    // at 500 gives (500 + 479) / 480 = 2 bars, so it starts at tick 960 in measure 3; a change at
    // 960 gives 2 bars as well but is not counted as moved.
    const std::uint32_t bars = (since + current.ticksPerMeasure - 1) / current.ticksPerMeasure;
    if (since % current.ticksPerMeasure != 0) ++maps.meterMoves;
    const std::uint32_t measure = current.measure + bars;
    if (measure > 0xFFFF) {
        ++maps.dropped;
        return;
    }
    const std::uint32_t start = current.startTick + bars * current.ticksPerMeasure;
    time::MeterEntry entry = meterOf(static_cast<std::uint16_t>(measure), start, n, e);
    // No bars between means the change falls on the current entry's own start, so it replaces that
    // entry; a meter at tick 0 replaces the default 4/4 this way.
    if (bars == 0)
        maps.meters.back() = entry;
    else
        maps.meters.push_back(entry);
}

int tonicOfKeySignature(std::int8_t sharps, bool minor) {
    // Each sharp raises the tonic by a fifth, 7 semitones; the second modulo makes negatives
    // positive. Three flats: -21 % 12 = -9, plus 12 is 3 (Eb), and in minor (3 + 9) % 12 = 0 (C).
    const int major = ((sharps * 7) % 12 + 12) % 12;
    return minor ? (major + 9) % 12 : major;
}

// Undoes the major case only, with one spelling per tonic: 7 sharps become tonic 1, which comes
// back as 5 flats.
std::int8_t sharpsOfTonic(int tonic) {
    static constexpr std::array<std::int8_t, 12> kSharps = {0,  -5, 2,  -3, 4,  -1,
                                                            -6, 1,  -4, 3,  -2, 5};
    return kSharps[static_cast<std::size_t>(((tonic % 12) + 12) % 12)];
}

void addSmfKey(SmfSongMaps& maps, std::int8_t sharps, bool minor) {
    // The first key within 7 flats to 7 sharps wins; later ones are ignored.
    if (maps.tonic < 0 && sharps >= -7 && sharps <= 7)
        maps.tonic = tonicOfKeySignature(sharps, minor);
}

bool installSmfMaps(const SmfSongMaps& maps, std::uint32_t songEnd) {
    if (time::loadTempoMap(tempoImage(maps.tempos)) != time::MapEditResult::Done) return false;
    if (time::loadMeterMap(meterImage(maps.meters)) != time::MapEditResult::Done) return false;
    if (maps.tonic >= 0) time::setKeySignature(maps.tonic);
    const std::array<std::uint8_t, time::kSelectionBytes> none{};
    const std::size_t slots = std::min<std::size_t>(maps.markers.size(), time::kRegionSlotCount);
    for (std::size_t i = 0; i < slots; ++i) {
        // Each slot runs from its marker to the next one (the last to the song end).
        const std::uint32_t from = maps.markers[i].tick;
        // Looks at all markers, not just those that get a slot, so the last slot filled still ends
        // at the following marker if there is one.
        const std::uint32_t thru =
            i + 1 < maps.markers.size() ? maps.markers[i + 1].tick : std::max(from, songEnd);
        if (!time::setRegionSlot(static_cast<int>(i), maps.markers[i].name, from, thru, none))
            return false;
    }
    return true;
}

}  // namespace tram::workfile
