/*
 * Tests the choices made before a shell is started: which shell to run, what argument a script
 * gets, the list of words to execute and which script file is found. The first three are checked
 * by return value alone, while the search looks in the current directory and so needs a scratch
 * one.
 */
#include "app/shell_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "support/test_state.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;

TEST(ShellChoice, ShellVariableOnlyWhenItIsARunnableAbsolutePath) {
    struct Case {
        const char* variable;
        const char* chosen;
    } cases[] = {{"/bin/sh", "/bin/sh"},
                 {nullptr, "/bin/sh"},
                 {"bash", "/bin/sh"},
                 {"/bin/sh -l", "/bin/sh"},
                 {"/nonexistent/zsh", "/bin/sh"},
                 {"/usr/bin/env", "/usr/bin/env"}};
    // The variable is taken whole as a path: "/bin/sh -l" is not split at the space, and "bash" is
    // not looked up in PATH. Being runnable is enough, as /usr/bin/env shows.
    for (const Case& c : cases)
        EXPECT_EQ(chooseShell(c.variable), std::optional<std::string>(c.chosen))
            << (c.variable ? c.variable : "(unset)");
}

TEST(ShellScript, ArgumentKeepsCaseAndDropsOnlyTheLastExtension) {
    // The dot in the directory v1.2 must not be mistaken for the start of the extension.
    EXPECT_EQ(scriptArgument("/songs/v1.2/Demo.wrk"), "/songs/v1.2/Demo");
    EXPECT_EQ(scriptArgument("/songs/a;touch x.WRK"), "/songs/a;touch x");
    EXPECT_EQ(scriptArgument("/songs/take.one.wrk"), "/songs/take.one");
    EXPECT_EQ(scriptArgument(""), std::nullopt);
    EXPECT_EQ(scriptArgument("Demo.WRK"), (fs::current_path() / "Demo").string());
}

TEST(ShellScript, WordsAreTheShellAloneOrShWithTheScriptAndOneArgument) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(shellWords("/bin/bash", std::nullopt, "/s/a.wrk"), Words{"/bin/bash"});
    // A script runs under /bin/sh even when the chosen shell is another, and the space in the file
    // name does not split the argument.
    EXPECT_EQ(shellWords("/bin/bash", "TRAMSHEL.BAT", "/s/a b.wrk"),
              (Words{"/bin/sh", "TRAMSHEL.BAT", "/s/a b"}));
    EXPECT_EQ(shellWords("/bin/bash", "tramshel.bat", ""), (Words{"/bin/sh", "tramshel.bat"}));
}

class ShellScriptSearch : public test::StateTest {};

TEST_F(ShellScriptSearch, UpperCaseNameFirstAndOnlyRegularFiles) {
    test::TempDir dir;
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_EQ(findShellScript(), std::nullopt);
    // A directory holding the preferred name must neither be chosen nor hide the lower-case file.
    fs::create_directory("TRAMSHEL.BAT");
    EXPECT_EQ(findShellScript(), std::nullopt);
    test::writeFileText("tramshel.bat", "true\n");
    EXPECT_EQ(findShellScript(), "tramshel.bat");
    fs::remove("TRAMSHEL.BAT");
    test::writeFileText("TRAMSHEL.BAT", "true\n");
    EXPECT_EQ(findShellScript(), "TRAMSHEL.BAT");
    // Steps out before dir is destroyed at the end of the test.
    fs::current_path(old);
}

}  // namespace
}  // namespace tram::app
