/*
 * Sends single bytes to whatever path an environment variable names and checks the outcome for a
 * regular file, a missing file and a FIFO with and without a reader. The variable is process-wide
 * state: pointAt sets it before the write, and TearDown removes it so that the next test starts
 * without a target.
 */
#include "platform/switch_box_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/temp_dir.h"

namespace tram::platform {
namespace {

namespace fs = std::filesystem;

class SwitchBoxPort : public ::testing::Test {
  protected:
    void TearDown() override { ::unsetenv(kSwitchBoxVariable); }
    void pointAt(const fs::path& p) { ::setenv(kSwitchBoxVariable, p.c_str(), 1); }
    test::TempDir dir;
};

TEST_F(SwitchBoxPort, UnsetVariableWritesNothing) {
    ::unsetenv(kSwitchBoxVariable);
    // Having no target is a success, not an error, and an empty value counts the same as an unset
    // variable.
    EXPECT_TRUE(writeSwitchBoxByte(0xE4).ok());
    ::setenv(kSwitchBoxVariable, "", 1);
    EXPECT_TRUE(writeSwitchBoxByte(0xE4).ok());
}

TEST_F(SwitchBoxPort, RegularFileGetsTheByteWithoutTruncation) {
    test::writeFileText(dir / "box", "ABCD");
    pointAt(dir / "box");
    ASSERT_TRUE(writeSwitchBoxByte(0x1B).ok());
    // The literal is split because B, C and D are hex digits and would otherwise be read as part
    // of the \x escape.
    EXPECT_EQ(test::readFileText(dir / "box"),
              "\x1B"
              "BCD");
}

TEST_F(SwitchBoxPort, MissingFileIsNotCreated) {
    pointAt(dir / "nothing");
    auto result = writeSwitchBoxByte(0);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ENOENT);
    EXPECT_FALSE(fs::exists(dir / "nothing"));
}

TEST_F(SwitchBoxPort, FifoWithoutReaderFailsAtOnce) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    pointAt(dir / "fifo");
    auto result = writeSwitchBoxByte(0);
    ASSERT_FALSE(result.ok());
    // ENXIO is what a non-blocking open for writing gives on a FIFO without a reader; a blocking
    // open would hang the test.
    EXPECT_EQ(result.error().code, ENXIO);
}

TEST_F(SwitchBoxPort, FifoWithReaderReceivesTheByte) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // O_NONBLOCK lets this open return before there is a writer. The descriptor stays open across
    // the write, which also keeps the byte in the pipe until it is read.
    int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    pointAt(dir / "fifo");
    ASSERT_TRUE(writeSwitchBoxByte(0xE4).ok());
    unsigned char got = 0;
    EXPECT_EQ(::read(reader, &got, 1), 1);
    EXPECT_EQ(got, 0xE4);
    ::close(reader);
}

}  // namespace
}  // namespace tram::platform
