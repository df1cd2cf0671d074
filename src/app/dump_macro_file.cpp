/*
 * Empties the dump macro table, then refills it from the file.
 */
#include "app/dump_macro_file.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "sysx/dump_macros.h"

namespace tram::app {

bool loadDumpMacroFile(const std::optional<std::filesystem::path>& path) {
    sysx::resetDumpMacros();
    if (!path) return true;
    std::ifstream in(*path, std::ios::binary);
    // A file that cannot be opened counts as success, like an absent path; false is kept for bytes
    // that parseDumpMacros rejects.
    if (!in) return true;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    auto macros = sysx::parseDumpMacros(bytes);
    if (!macros) return false;
    sysx::installDumpMacros(std::move(*macros));
    return true;
}

}  // namespace tram::app
