/*
 * Keeps the chosen MIDI output and input as text lines in the user's configuration directory.
 * Reading takes a bounded piece of the file and parses it line by line, keeping only specs that
 * the backend parser accepts and that are savable; writing formats both directions and replaces
 * the file through the safe writer. Without a usable directory, reading yields nothing chosen and
 * writing returns an error.
 */
#include "platform/midi_ports_file.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/safe_write.h"

namespace tram::platform {

namespace {
constexpr std::size_t kLongestFile = 16384;  // far beyond two lines; more is not ours
constexpr std::size_t kLongestSpec = 1024;

bool isPrintable(std::string_view text) {
    // The unsigned type matters: bytes from 0x80 up, as in UTF-8 port names, pass, whereas as
    // negative chars they would fall below 0x20 and be refused.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// The value of one "key=value" line when it is a spec the file may keep.
std::string validSpec(std::string_view value) {
    if (value.empty() || value.size() > kLongestSpec || !isPrintable(value)) return {};
    auto spec = parseBackendSpec(value);
    if (!spec || !isSavableMidiPort(*spec)) return {};
    return std::string(value);
}
}  // namespace

bool isSavableMidiPort(const BackendSpec& spec) {
    if (spec.kind == BackendKind::Synth) return true;  // a destination without ports
    return (spec.kind == BackendKind::Alsa || spec.kind == BackendKind::Jack) &&
           !spec.argument.empty();
}

// When a key occurs twice the last valid line wins, and a bad line leaves the earlier value alone.
// The line "out=alsa:A:B" gives key "out" and value "alsa:A:B"; the split is at the first equals
// sign, so a value may contain more of them.
SavedMidiPorts parseMidiPorts(std::string_view text) {
    SavedMidiPorts ports;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Accepts files with CRLF endings; the leftover carriage return would make the spec
        // unprintable and lose the line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        std::string spec = validSpec(line.substr(equals + 1));
        if (spec.empty()) continue;
        if (key == "out") ports.out = std::move(spec);
        if (key == "in") ports.in = std::move(spec);
    }
    return ports;
}

std::string formatMidiPorts(const SavedMidiPorts& ports) {
    std::string text = "# MIDI ports chosen in Trambelo's Settings, MIDI Ports\n";
    // A direction with no choice gets no line, which reads back as empty.
    if (!ports.out.empty()) text += "out=" + ports.out + "\n";
    if (!ports.in.empty()) text += "in=" + ports.in + "\n";
    return text;
}

std::filesystem::path midiPortsFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // Relative values are to be ignored, as the base directory rules say.
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::filesystem::path(home) / ".config";
    } else {
        return {};
    }
    return base / "trambelo" / "midi-ports";
}

SavedMidiPorts readMidiPortsFile() {
    const std::filesystem::path path = midiPortsFilePath();
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<char> bytes(kLongestFile);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer makes the read fail at its end, yet its bytes are there;
    // gcount tells how many to parse.
    return parseMidiPorts(std::string_view(bytes.data(), static_cast<std::size_t>(in.gcount())));
}

Result<Done> writeMidiPortsFile(const SavedMidiPorts& ports) {
    const std::filesystem::path path = midiPortsFilePath();
    if (path.empty()) return Error{ENOENT, "no home directory to keep the MIDI ports in"};
    std::error_code ec;
    // A directory that already exists is no error here.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return Error{ec.value(), path.parent_path().string() + ": " + ec.message()};
    const std::string text = formatMidiPorts(ports);
    return writeFileSafely(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace tram::platform
