// The macro file at start-up: found or not, good or broken.
#include "app/dump_macro_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"
#include "support/test_state.h"
#include "sysx/dump_macros.h"

namespace tram::app {
namespace {

// Checks what loading a macro file does to the shared table sysx::dumpMacros. The tests write text
// into a temporary directory with write(), load it and read the table back. The panel entry is
// there without a file, so each expected size includes it: 1 with nothing added, 3 after two
// macros.
class DumpMacroFile : public test::StateTest {
  protected:
    std::filesystem::path write(const std::string& text) {
        const auto path = dir.path() / "TRAMBELO.SXT";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    test::TempDir dir;
};

TEST_F(DumpMacroFile, AMissingFileLeavesThePanelEntryAlone) {
    EXPECT_TRUE(loadDumpMacroFile(std::nullopt));
    EXPECT_TRUE(loadDumpMacroFile(dir.path() / "nowhere.sxt"));
    ASSERT_EQ(sysx::dumpMacros.macros.size(), 1u);
    EXPECT_EQ(sysx::dumpMacros.macros[0].name, sysx::kPanelEntryName);
}

TEST_F(DumpMacroFile, AGoodFileFollowsThePanelEntry) {
    EXPECT_TRUE(loadDumpMacroFile(write("\"A\" F0 01 F7\n\"B\" /1 2/ F0 FF F7\n")));
    ASSERT_EQ(sysx::dumpMacros.macros.size(), 3u);
    EXPECT_EQ(sysx::dumpMacros.macros[1].name, "A");
    EXPECT_EQ(sysx::dumpMacros.macros[2].thru, 2);
}

TEST_F(DumpMacroFile, ABrokenFileIsRefusedAndAddsNothing) {
    // Only the second line is broken, as it lacks its closing F7, but the good first line must
    // stay out too.
    EXPECT_FALSE(loadDumpMacroFile(write("\"A\" F0 01 F7\n\"B\" F0 01\n")));
    EXPECT_EQ(sysx::dumpMacros.macros.size(), 1u);
}

}  // namespace
}  // namespace tram::app
