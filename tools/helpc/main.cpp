// Build step: compiles the help sources into the help file the program reads.
// Usage: helpc OUTPUT SOURCE...
// Sources are read in the order of their names, so the output depends only on
// their contents. Every fault is reported as "file:line: message" and no
// output is left behind then.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "help_source.h"
#include "help_writer.h"

namespace {

bool readSource(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int fail(const std::filesystem::path& output, const std::vector<std::string>& messages) {
    for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: helpc OUTPUT SOURCE...\n");
        return 2;
    }
    const std::filesystem::path output = argv[1];
    std::vector<std::string> sources(argv + 2, argv + argc);
    std::sort(sources.begin(), sources.end());
    std::vector<tram::helpc::SourceTopic> topics;
    tram::helpc::Diagnostics diagnostics;
    for (const std::string& source : sources) {
        std::string text;
        if (!readSource(source, text)) {
            diagnostics.messages.push_back("helpc: cannot read " + source);
            continue;
        }
        tram::helpc::parseHelpSource(source, text, topics, diagnostics);
    }
    tram::helpc::checkHelpTopics(topics, diagnostics);
    if (!diagnostics.messages.empty()) return fail(output, diagnostics.messages);
    const auto bytes = tram::helpc::writeHelpFile(topics);
    if (!bytes) return fail(output, {"helpc: more topics or names than a help file can number"});
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    out.close();
    if (!out) return fail(output, {"helpc: cannot write " + output.string()});
    return 0;
}
