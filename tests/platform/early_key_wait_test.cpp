#include "platform/early_key_wait.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tram::platform {
namespace {

TEST(EarlyKeyWait, NoTerminalMeansNoWait) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "k", 1), 1);
    EXPECT_FALSE(waitForKeyBeforeTerminal(fds[0]));
    char c = 0;
    EXPECT_EQ(::read(fds[0], &c, 1), 1);  // the byte was left alone
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(EarlyKeyWait, OneKeyWithoutEnterAndModesRestored) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);
    // No line end: in canonical mode this byte would never be handed over.
    ASSERT_EQ(::write(master, "k", 1), 1);
    EXPECT_TRUE(waitForKeyBeforeTerminal(slave));
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    ::close(master);
    ::close(slave);
}

}  // namespace
}  // namespace tram::platform
