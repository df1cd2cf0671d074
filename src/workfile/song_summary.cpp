/*
 * Builds a readable report of the song in memory, section by section. Each helper returns finished
 * lines for one part of the song, and the public function joins them in a fixed order under the
 * name of the format. Tracks, banks and region slots that hold nothing are left out, but their
 * headings are printed even when nothing follows.
 */
#include "workfile/song_summary.h"

#include "store/track_table.h"
#include "sysx/comments.h"
#include "sysx/sysx_banks.h"
#include "time/meter_map.h"
#include "time/region_memory.h"
#include "time/tempo_map.h"
#include "time/time_format.h"

namespace tram::workfile {

namespace {

// Cuts the leading blanks so the time fits into running text. The text must hold at least one
// other character: for a blank one the search gives npos and substr throws.
std::string mbt(store::Tick t) {
    std::string text = time::formatMusicalTime(t);
    return text.substr(text.find_first_not_of(' '));
}

// Adds the marks only; a quote inside the text is not escaped.
std::string quoted(std::string_view text) {
    std::string s(1, '"');
    s += text;
    s += '"';
    return s;
}

std::string tempoLine() {
    std::string s = "tempo:";
    for (std::size_t i = 0; i < time::tempoCount(); ++i) {
        time::TempoEntry e = time::tempoEntry(i);
        s += (i == 0 ? " " : ", ") + std::to_string(e.tempo) + " at " + mbt(e.startTick);
    }
    return s + "\n";
}

std::string meterLine() {
    std::string s = "meter:";
    for (std::size_t i = 0; i < time::meterCount(); ++i) {
        time::MeterEntry e = time::meterEntry(i);
        // The denominator is held as a power of two, so numerator 6 with exponent 3 prints as 6/8
        // (1 << 3 = 8).
        s += (i == 0 ? " " : ", ") + std::to_string(e.numerator) + "/" +
             std::to_string(1u << e.denominatorExponent) + " at measure " +
             std::to_string(e.measure);
    }
    return s + "\n";
}

// One of the two play words comes first, then a word for each further flag that is set, so a muted
// looping track reads "mute,loop".
std::string flagWords(std::uint8_t flags) {
    std::string s = (flags & store::kTrackMuted) != 0 ? "mute" : "PLAY";
    if ((flags & store::kTrackSelected) != 0) s += ",selected";
    if ((flags & store::kTrackLoop) != 0) s += ",loop";
    if ((flags & store::kTrackArchived) != 0) s += ",arch";
    return s;
}

std::string trackLines() {
    std::string s = "tracks:\n";
    for (int i = 0; i < store::kTrackCount; ++i) {
        const store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(i)];
        // A track counts as empty only without events and without either name. One that differs
        // just in its channel or flags is not listed.
        if (t.events.count == 0 && t.name == store::kNoHandle && t.name2 == store::kNoHandle)
            continue;
        s += "  " + std::to_string(i + 1) + " " + quoted(store::nameText(t.name)) + " " +
             quoted(store::nameText(t.name2)) + " channel " + std::to_string(t.channel + 1) +
             " flags " + flagWords(t.flags) + " events " + std::to_string(t.events.count) + "\n";
    }
    return s;
}

std::string bankLines() {
    std::string s = "banks:\n";
    for (int i = 0; i < sysx::kBankCount; ++i) {
        if (!sysx::isBankInUse(i)) continue;
        // Banks are printed with their stored number, from 0, unlike tracks and channels; region
        // slots are too.
        s += "  " + std::to_string(i) + " " + quoted(sysx::bankName(i)) + " " +
             std::to_string(sysx::bankData(i).size()) + " bytes" +
             (sysx::isAuto(i) ? " auto" : "") + "\n";
    }
    return s;
}

int selectedTracks(const time::RegionSlot& slot) {
    int n = 0;
    for (int t = 0; t < store::kTrackCount; ++t) n += time::isTrackInSelection(slot, t) ? 1 : 0;
    return n;
}

std::string regionLines() {
    std::string s = "regions:\n";
    for (int i = 0; i < time::kRegionSlotCount; ++i) {
        const time::RegionSlot& slot = time::regionMemory.slots[static_cast<std::size_t>(i)];
        // Counted before the test below, because a slot with nothing but selected tracks is still
        // in use, and the same number is printed at the end of its line.
        int tracks = selectedTracks(slot);
        if (slot.name == store::kNoHandle && slot.from == 0 && slot.thru == 0 && tracks == 0)
            continue;
        s += "  " + std::to_string(i) + " " + quoted(time::regionName(i)) + " from " +
             mbt(slot.from) + " thru " + mbt(slot.thru) + " tracks " + std::to_string(tracks) +
             "\n";
    }
    return s;
}

}  // namespace

std::string_view formatName(SongFormat format) {
    // There is no default case, so a compiler can point out a format added to the enumeration
    // later. The return after the switch covers a value outside it.
    switch (format) {
        case SongFormat::Current:
            return "Trambelo 2.0";
        case SongFormat::Release10:
            return "Release 1.0";
        case SongFormat::Release11:
            return "Release 1.1";
    }
    return "unknown";
}

std::string songSummary(SongFormat format) {
    std::string s = "format: " + std::string(formatName(format)) + "\n";
    s += tempoLine();
    s += meterLine();
    s += "song end: " + mbt(store::trackTable.songEnd) + "\n";
    s += trackLines();
    s += bankLines();
    s += regionLines();
    s += "comments: " + std::to_string(sysx::commentsLength()) + " bytes\n";
    return s;
}

}  // namespace tram::workfile
