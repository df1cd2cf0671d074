/*
 * Turns a work file into text by walking the header and the chunks straight from the byte source.
 * One Walk goes through all decoders and carries the reader, the output and the events gathered so
 * far. Each decoder, found by chunk id, consumes its fields in file order and returns the rest of
 * its line. Events are set aside by track and printed after the end marker. A stream abort stops
 * the walk and its code and detail go into the result.
 */
#include "workfile/work_file_dump.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <span>
#include <vector>

#include "workfile/fields.h"
#include "workfile/settings_chunk.h"

namespace tram::workfile {

namespace {

std::string number(std::int64_t v) {
    return std::to_string(v);
}

std::string hexByte(std::uint8_t b) {
    // Two hex digits and the terminating zero.
    char text[3];
    std::snprintf(text, sizeof text, "%02x", b);
    return text;
}

std::string hexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::uint8_t b : bytes) text += hexByte(b);
    return text;
}

// Printable ASCII as it is; quote, backslash and everything else escaped, so a
// name or a comment stays on its line.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        // Compared as unsigned, so byte 0xE9 counts as 233 on every platform and is written as a
        // hex escape, even where char is signed.
        auto c = static_cast<std::uint8_t>(ch);
        if (c == '"' || c == '\\')
            out += std::string("\\") + ch;
        else if (c == '\n')
            out += "\\n";
        else if (c < 0x20 || c >= 0x7F)
            out += "\\x" + hexByte(c);
        else
            out += ch;
    }
    return out + "\"";
}

std::string bytesAsText(std::span<const std::uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The size is checked against the source before the vector is made, so a length field that
// promises more than the file holds does not lead to a large allocation first.
std::vector<std::uint8_t> readBytes(FieldReader& in, std::uint64_t n) {
    in.requireAvailable(n);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    in.bytes(bytes);
    return bytes;
}

// The two references tie a Walk to the reader and the result text it was made with, and both must
// outlive it. The map is ordered by key, which is what gives the ascending tracks in the event
// list.
struct Walk {
    FieldReader& in;
    std::string& text;
    std::map<int, std::vector<std::array<std::uint8_t, kEventSize>>> events;  // by track
    bool isRefused = false;  // the chunk is passed over by its length, as the reader does
};

using Decoder = std::string (*)(Walk&);

// Marks the chunk and ends its line. The decoder returns at once with fields still unread, and
// dumpChunks then seeks past them.
std::string refuse(Walk& w, std::string line) {
    w.isRefused = true;
    return line + " skipped";
}

std::string decodeTrack(Walk& w) {
    std::uint16_t track = w.in.word();
    std::string s = "track " + number(track);
    if (track >= kTrackCount) return refuse(w, s);
    // Each statement holds at most one read from here on. A read moves the stream, and the
    // operands of a chain of + may be evaluated in any order, so two reads in one expression could
    // swap their fields.
    s += " name " + quoted(w.in.text());
    s += " name2 " + quoted(w.in.text());
    s += " channel " + number(w.in.signedByte());
    s += " key " + number(w.in.signedByte());
    s += " velocity " + number(w.in.signedByte());
    s += " port " + number(w.in.byte());
    return s + " flags " + hexByte(w.in.byte());
}

std::string decodeEvents(Walk& w) {
    int track = w.in.word();
    if (track >= kTrackCount) return refuse(w, "track " + number(track));
    std::uint16_t count = w.in.word();
    auto bytes = readBytes(w.in, std::uint64_t{count} * kEventSize);
    auto& list = w.events[track];  // a later chunk for the track replaces an earlier one
    // Drops whatever was there, so a later chunk with count 0 leaves the track without events to
    // print.
    list.assign(count, {});
    for (std::size_t i = 0; i < count; ++i)
        std::copy_n(&bytes[i * kEventSize], kEventSize, list[i].begin());
    return "track " + number(track) + " count " + number(count);
}

std::string decodeSettings(Walk& w) {
    std::array<std::uint8_t, kSongSettingsSize> bytes{};
    w.in.bytes(bytes);
    SongSettingsChunk values = decodeSongSettings(bytes);
    std::string s;
    // Walks the same table as the codec, so every byte of the chunk shows up. Reserved runs are
    // taken from the raw bytes, since the decoded record has no place for them.
    for (const SettingsField& f : songSettingsLayout()) {
        if (!s.empty()) s += ' ';
        s += std::string(f.name) + ' ';
        if (f.isChannelTable)
            s += hexBytes(values.channelTable);
        else if (f.member != nullptr)
            s += number(values.*f.member);
        else
            s += hexBytes(std::span(bytes).subspan(f.offset, f.size));
    }
    return s;
}

// The position counts from the start of the whole block, not of an entry, and the caller must keep
// at + size within it.
std::uint32_t le(std::span<const std::uint8_t> b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return v;
}

std::string decodeTempo(Walk& w) {
    std::uint16_t count = w.in.word();
    auto bytes = readBytes(w.in, std::uint64_t{count} * kTempoEntrySize);
    std::string s = "count " + number(count);
    // With 18-byte entries the second one starts at 18: its tick is at 18, its frame at 22 and its
    // tempo at 26.
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = i * kTempoEntrySize;
        // The microseconds per tick are derived from the tempo; the frame is shown
        // because the file stores it, although a reader derives it as well.
        s += " tick " + number(le(bytes, at, 4)) + " frame " + number(le(bytes, at + 4, 4)) +
             " tempo " + number(le(bytes, at + 8, 2));
    }
    return s;
}

std::string decodeMeter(Walk& w) {
    std::uint16_t count = w.in.word();
    auto bytes = readBytes(w.in, std::uint64_t{count} * kMeterEntrySize);
    std::string s = "count " + number(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = i * kMeterEntrySize;
        // The denominator stays an exponent here, as the file stores it: bytes 6 and 3 print as
        // "6/2^3". The tick comes last in the text although it lies first in the entry.
        s += " measure " + number(le(bytes, at + 4, 2)) + " meter " + number(bytes[at + 6]) +
             "/2^" + number(bytes[at + 7]) + " tick " + number(le(bytes, at, 4));
    }
    return s;
}

std::string decodeBank(Walk& w) {
    std::uint8_t bank = w.in.byte();
    std::string s = "bank " + number(bank);
    if (bank >= kBankCount) return refuse(w, s);
    // This length counts the data bytes only; the flags and the name lie between it and them.
    std::uint16_t length = w.in.word();
    s += " length " + number(length) + " flags " + hexByte(w.in.byte());
    s += " name " + quoted(w.in.text());
    return s + " data " + hexBytes(readBytes(w.in, length));
}

std::string decodeRegion(Walk& w) {
    std::uint8_t slot = w.in.byte();
    std::string s = "slot " + number(slot);
    if (slot >= kRegionSlotCount) return refuse(w, s);
    s += " name " + quoted(w.in.text());
    s += " from " + number(w.in.dword());
    s += " thru " + number(w.in.dword());
    return s + " selection " + hexBytes(readBytes(w.in, kSelectionBytes));
}

std::string decodeComments(Walk& w) {
    std::uint16_t length = w.in.word();
    return "length " + number(length) + " text " + quoted(bytesAsText(readBytes(w.in, length)));
}

std::string decodeOffset(Walk& w) {
    std::uint16_t track = w.in.word();
    // The offset is read before the track is judged, so the line of a refused chunk still shows
    // it.
    std::string s = "track " + number(track) + " offset " + number(w.in.signedWord());
    return track >= kTrackCount ? refuse(w, s) : s;
}

std::string decodeTimebase(Walk& w) {
    return "timebase " + number(w.in.word());
}

std::string decodeSmpte(Walk& w) {
    std::string s = "fps " + number(w.in.word());
    return s + " offset " + number(w.in.dword());
}

// Indexed by chunk id; other ids are shown with their length only.
constexpr std::array<Decoder, 12> kDecoders = {
    nullptr,    decodeTrack,  decodeEvents,   decodeSettings, decodeTempo,    decodeMeter,
    decodeBank, decodeRegion, decodeComments, decodeOffset,   decodeTimebase, decodeSmpte,
};

void dumpHeader(Walk& w) {
    std::array<std::uint8_t, kHeaderSize> h{};
    w.in.bytes(h);
    // The abort is a StreamAbort that dumpWorkFile catches. Any version but 0 passes, and it is
    // printed in decimal: the bytes 00 02 give 512.
    if (!std::equal(kMagic.begin(), kMagic.end(), h.begin()) || h[8] != kMagicEnd ||
        (h[9] | h[10]) == 0)
        abortWith(LoadCode::NotThisFormat);
    w.text += "header version " + number(h[9] | (h[10] << 8)) + "\n";
}

void dumpChunks(Walk& w) {
    for (;;) {
        std::uint8_t id = w.in.byte();
        // The end marker has no length field, so it must be recognised before the dword is read.
        if (id == static_cast<std::uint8_t>(ChunkId::End)) {
            w.text += "end\n";
            return;
        }
        std::uint32_t length = w.in.dword();
        std::uint64_t start = w.in.position();
        std::string line =
            "chunk " + number(id) + " " + std::string(chunkName(id)) + " length " + number(length);
        Decoder decode = id < kDecoders.size() ? kDecoders[id] : nullptr;
        // Set afresh for each chunk: true at once for an id without a decoder, otherwise false
        // until the decoder refuses.
        w.isRefused = decode == nullptr;
        if (decode != nullptr) line += ": " + decode(w);
        // Added only once the decoder has returned, so a chunk cut short by an abort leaves no
        // half line.
        w.text += line + "\n";
        // Known chunks are read field by field, and their length serves only to
        // pass over unknown and refused ones: the same walk the reader makes.
        if (w.isRefused) w.in.seek(start + length);
    }
}

void dumpEvents(Walk& w) {
    for (const auto& [track, list] : w.events) {
        for (const auto& e : list) {
            // The eight bytes of an event are three of time, one status, two data bytes and two of
            // duration.
            std::uint32_t time = le(e, 0, 3);
            w.text += number(track) + " " + number(time) + " " + hexByte(e[3]) + " " +
                      number(e[4]) + " " + number(e[5]) + " " + number(le(e, 6, 2)) + "\n";
        }
    }
}

}  // namespace

DumpResult dumpWorkFile(ByteSource& source) {
    DumpResult result;
    FieldReader in(source);
    // The text is the result's own string, so lines written before an abort are already in place
    // when the handler returns.
    Walk w{in, result.text, {}};
    try {
        dumpHeader(w);
        dumpChunks(w);
    } catch (const StreamAbort& abort) {
        result.code = abort.code;
        result.detail = abort.detail;
        return result;
    }
    dumpEvents(w);
    return result;
}

}  // namespace tram::workfile
