/*
 * Turns the bytes of a MIDI file into plain records and passes them to the song builder. parseSmf
 * checks the header, then walks the chunks by their lengths and gives each track chunk to
 * readTrack, which reads pairs of delta time and event through a Cursor that cannot leave the
 * chunk. Two kinds of trouble are kept apart: a bad header, type or division, or a file without
 * tracks, refuses the file, while a broken chunk or event only sets isDamaged and keeps what was
 * read before it. importSmf reaches the builder, and so the song, only after a successful parse.
 */
#include "workfile/smf_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/rename_file.h"

#include "workfile/smf_song_builder.h"

namespace tram::workfile {

namespace {

// A bounded view of one chunk's bytes; every read says whether it stayed inside.
class Cursor {
  public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool atEnd() const { return at_ >= bytes_.size(); }
    // Does not wrap below 0, because at_ moves only after a check that the bytes are there.
    std::size_t left() const { return bytes_.size() - at_; }
    bool byte(std::uint8_t& out) {
        if (atEnd()) return false;
        out = bytes_[at_++];
        return true;
    }
    // A variable-length quantity of at most four bytes.
    bool quantity(std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = 0;
            if (!byte(b)) return false;
            // Seven bits per byte, high group first; a set top bit means another byte follows. 81
            // 48 gives 1 << 7 | 0x48 = 200. Four bytes reach at most 28 bits, so the shift loses
            // nothing.
            out = out << 7 | (b & 0x7Fu);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
    bool take(std::uint32_t n, std::vector<std::uint8_t>& out) {
        // The length comes from the file and may be anything, so it is compared with what is left
        // before memory is allocated for it.
        if (n > left()) return false;
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return true;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

std::uint32_t bigEndian(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

// Only right for channel messages, 80 to EF: Cn and Dn carry one data byte, the others two.
int channelDataBytes(std::uint8_t status) {
    const int kind = status >> 4;
    return kind == 0xC || kind == 0xD ? 1 : 2;
}

// The rest of a channel message whose status is known; `first` may already be its data 1.
bool readChannelData(Cursor& in, SmfEvent& ev, bool haveFirst, std::uint8_t first) {
    std::uint8_t d1 = first;
    if (!haveFirst && !in.byte(d1)) return false;
    std::uint8_t d2 = 0;
    if (channelDataBytes(ev.status) == 2 && !in.byte(d2)) return false;
    if (d1 >= 0x80 || d2 >= 0x80) return false;  // a status byte inside a message: damaged
    ev.data1 = d1;
    ev.data2 = d2;
    return true;
}

// One event after its delta time. False when the track breaks off or is malformed.
bool readEvent(Cursor& in, std::uint8_t& runningStatus, SmfEvent& ev, bool& isEnd) {
    std::uint8_t lead = 0;
    if (!in.byte(lead)) return false;
    // A data byte where a status belongs means running status: the last channel status applies
    // again and this byte is already data 1. With no status to repeat, the track is malformed.
    if (lead < 0x80) {
        if (runningStatus == 0) return false;
        ev.status = runningStatus;
        return readChannelData(in, ev, true, lead);
    }
    if (lead < 0xF0) {
        runningStatus = lead;
        ev.status = lead;
        return readChannelData(in, ev, false, 0);
    }
    std::uint32_t length = 0;
    ev.status = lead;
    if (lead == 0xF0 || lead == 0xF7) {
        // An exclusive event ends running status, so a data byte right after it is an error. The
        // meta events below leave the running status as it was.
        runningStatus = 0;
        return in.quantity(length) && in.take(length, ev.data);
    }
    if (lead != 0xFF) return false;  // real-time and common bytes have no place in a file
    if (!in.byte(ev.metaType) || !in.quantity(length) || !in.take(length, ev.data)) return false;
    isEnd = ev.metaType == 0x2F;
    return true;
}

// Reads a track's events; false when it broke off inside an event or held a malformed one.
bool readTrack(std::span<const std::uint8_t> bytes, SmfTrack& track) {
    Cursor in(bytes);
    std::uint64_t time = 0;
    std::uint8_t runningStatus = 0;
    while (!in.atEnd()) {
        std::uint32_t delta = 0;
        SmfEvent ev;
        bool isEnd = false;
        if (!in.quantity(delta)) return false;
        time += delta;
        if (!readEvent(in, runningStatus, ev, isEnd)) return false;
        // Taken before the end-of-track test, so silence after the last event counts: a note left
        // sounding is held to this time. Skipped events move it too.
        track.endTime = std::max(track.endTime, time);
        if (isEnd) return true;
        ev.time = time;
        // Past the limit events are still read, because the end time and the count of skipped ones
        // depend on them.
        if (track.events.size() < kMaxSmfEventsPerTrack)
            track.events.push_back(std::move(ev));
        else
            ++track.skippedEvents;
    }
    return true;  // the chunk ended between events: whole, if without its end-of-track event
}

}  // namespace

SmfParse parseSmf(std::span<const std::uint8_t> bytes) {
    SmfParse result;
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "MThd", 4) != 0) {
        result.detail = "Not a Standard MIDI File";
        return result;
    }
    const std::uint32_t headerLength = bigEndian(bytes.data() + 4, 4);
    // At least 6 bytes, all inside the file, make the three 16-bit fields at offsets 8, 10 and 12
    // readable. A longer header is accepted and its extra bytes are passed over when the chunk
    // walk starts.
    if (headerLength < 6 || headerLength > bytes.size() - 8) {
        result.detail = "The file's header is cut short";
        return result;
    }
    SmfFile& file = result.file;
    file.format = static_cast<int>(bigEndian(bytes.data() + 8, 2));
    const std::uint32_t declaredTracks = bigEndian(bytes.data() + 10, 2);
    file.division = static_cast<std::uint16_t>(bigEndian(bytes.data() + 12, 2));
    if (file.format == 2) {
        result.detail = "Type 2 MIDI files are not supported";
        return result;
    }
    if (file.format > 2) {
        result.detail = "Unknown MIDI file type " + std::to_string(file.format);
        return result;
    }
    // 0 stands for a zero division or an SMPTE form with an unsupported rate; songTickOf later
    // divides by this value.
    if (smfTicksPerSecondOrQuarter(file.division) == 0) {
        result.detail = "The file's time division is not understood";
        return result;
    }
    std::size_t at = 8 + static_cast<std::size_t>(headerLength);
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) {
            file.isDamaged = true;
            break;
        }
        const std::uint32_t length = bigEndian(bytes.data() + at + 4, 4);
        const bool isTrack = std::memcmp(bytes.data() + at, "MTrk", 4) == 0;
        at += 8;
        // A chunk that claims more than the file holds is cut to the rest, so at never passes the
        // end: a length of 500 with 300 bytes left reads 300 and marks the file damaged.
        const std::size_t available = std::min<std::size_t>(length, bytes.size() - at);
        if (available < length) file.isDamaged = true;
        if (isTrack) {
            // The track joins the file before it is read, so the events ahead of a break are kept.
            SmfTrack& track = file.tracks.emplace_back();
            if (!readTrack(bytes.subspan(at, available), track)) file.isDamaged = true;
        }
        at += available;
    }
    // Fewer tracks than the header counts: the file was cut at a chunk's end.
    if (file.tracks.size() < declaredTracks) file.isDamaged = true;
    if (file.tracks.empty()) {
        result.detail = "The file holds no tracks";
        return result;
    }
    result.ok = true;
    return result;
}

SmfFileRead readSmfFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (!platform::isRegularFile(path)) return SmfFileRead::CannotOpen;
    std::error_code ec;
    // On an error file_size returns the largest value of its type, so the comparison is true then
    // as well; ec, tested in the next line, tells a failed query from a file that is too large.
    if (std::filesystem::file_size(path, ec) > kMaxSmfFileBytes || ec)
        return ec ? SmfFileRead::CannotOpen : SmfFileRead::TooLarge;
    std::ifstream in(path, std::ios::binary);
    if (!in) return SmfFileRead::CannotOpen;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return SmfFileRead::CannotOpen;
    return SmfFileRead::Read;
}

SmfImport importSmf(std::span<const std::uint8_t> bytes) {
    SmfImport import;
    SmfParse parsed = parseSmf(bytes);
    if (!parsed.ok) {
        import.main = kCannotImport;
        import.detail = parsed.detail;
        return import;
    }
    return buildSongFromSmf(parsed.file);
}

}  // namespace tram::workfile
