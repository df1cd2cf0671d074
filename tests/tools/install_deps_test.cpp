// `make run` installs only what building and running the program need; `make test` adds the
// test and benchmark packages. The script's lists say which is which.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the script in its listing mode and takes each output line as one package name. The group is
// put into the shell command unquoted, so it must be a plain word.
std::vector<std::string> packagesOf(const std::string& group) {
    const std::string command =
        std::string(TRAM_SOURCE_DIR) + "/tools/install-deps.sh --list " + group;
    std::vector<std::string> packages;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        // Room for 255 characters and the final NUL; a longer line would arrive as two names.
        // fgets keeps the line end, which is stripped before the name is stored.
        std::array<char, 256> line{};
        while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
            std::string name(line.data());
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
            packages.push_back(name);
        }
        // pclose waits for the script and returns its status, so a failing script is reported even
        // if it printed some names first.
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    return packages;
}

// Compares whole names, so "fluidsynth" is not found in a list that holds only
// "libfluidsynth-dev".
bool has(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

TEST(InstallDeps, RunNeedsTheCompilerTheMidiLibrariesAndTheSoundFontOnly) {
    const auto build = packagesOf("build");
    // The built-in synthesizer is part of the program: its library and a small sound font.
    for (const char* needed : {"cmake", "make", "g++", "pkg-config", "libasound2-dev",
                               "libjack-jackd2-dev", "libfluidsynth-dev", "timgm6mb-soundfont"})
        EXPECT_TRUE(has(build, needed)) << needed;
    // An empty list would pass this loop; the loop above is what shows that the list was really
    // read.
    for (const char* testOnly :
         {"libgtest-dev", "libgmock-dev", "libbenchmark-dev", "tmux", "jackd2", "fluidsynth", "sox",
          "clang", "clang-format", "python3-mido", "midicsv"})
        EXPECT_FALSE(has(build, testOnly)) << testOnly;
}

TEST(InstallDeps, TestNeedsEverythingRunNeedsAndTheTestTools) {
    const auto build = packagesOf("build");
    const auto test = packagesOf("test");
    // The test list must contain the build list, so it is enough on its own.
    for (const std::string& p : build) EXPECT_TRUE(has(test, p)) << p;
    for (const char* needed : {"libgtest-dev", "libgmock-dev", "libbenchmark-dev", "tmux", "jackd2",
                               "jack-tools", "fluidsynth", "python3-mido", "midicsv"})
        EXPECT_TRUE(has(test, needed)) << needed;
    // An unknown argument must end in a non-zero status. Its message is discarded because only the
    // status is checked.
    const std::string wrong =
        std::string(TRAM_SOURCE_DIR) + "/tools/install-deps.sh nonsense 2>/dev/null";
    EXPECT_NE(std::system(wrong.c_str()), 0);
}

}  // namespace
