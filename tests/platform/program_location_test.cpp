#include "platform/program_location.h"

#include <gtest/gtest.h>

namespace tram::platform {
namespace {

TEST(ProgramLocation, IsTheDirectoryOfTheRunningBinary) {
    // The test binary is built into the build directory, whatever argv[0] says.
    auto want = std::filesystem::canonical(TRAM_BINARY_DIR);
    EXPECT_EQ(programDirectory("some/other/name"), want);
    EXPECT_EQ(programDirectory(""), want);
}

}  // namespace
}  // namespace tram::platform
