// The log backend writes each message soon after it is handed over (a reader following the
// file sees playback live), not when the program ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi_backend.h"
#include "support/temp_dir.h"

namespace tram::platform {
namespace {

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls for up to two seconds; the text found then.
std::string waitForText(const std::filesystem::path& path, const std::string& wanted) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text = fileText(path);
        if (text.find(wanted) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
}

TEST(LogBackend, EachMessageIsInTheFileWhileTheBackendIsStillOpen) {
    test::TempDir dir;
    const auto path = dir / "midi.log";
    auto log = openMidiBackend({BackendKind::Log, path.string()}, nullptr, true);
    ASSERT_TRUE(log);
    const std::vector<std::uint8_t> noteOn{0x90, 0x3C, 0x64};
    (*log)->send(noteOn, 0, 7);
    // Neither drained nor closed: the line must be there on its own.
    const std::string first = waitForText(path, " 7 90 3C 64\n");
    EXPECT_NE(first.find(" 7 90 3C 64\n"), std::string::npos) << first;
    const std::vector<std::uint8_t> noteOff{0x80, 0x3C, 0x00};
    (*log)->send(noteOff, 0, 127);
    const std::string both = waitForText(path, " 127 80 3C 00\n");
    EXPECT_NE(both.find(" 127 80 3C 00\n"), std::string::npos) << both;
    EXPECT_EQ(both.find('\n'), both.find(" 7 90 3C 64\n") + 11);  // one line each, in order
    // After a pause the writer has parked: the next message must wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<std::uint8_t> later{0x91, 0x40, 0x50};
    (*log)->send(later, 0, 960);
    const std::string third = waitForText(path, " 960 91 40 50\n");
    EXPECT_NE(third.find(" 960 91 40 50\n"), std::string::npos) << third;
}

TEST(LogBackend, ALongExclusiveMessageIsOneWholeLine) {
    test::TempDir dir;
    const auto path = dir / "sysex.log";
    {
        auto log = openMidiBackend({BackendKind::Log, path.string()}, nullptr, true);
        ASSERT_TRUE(log);
        std::vector<std::uint8_t> sysex(300, 0x11);
        sysex.front() = 0xF0;
        sysex.back() = 0xF7;
        (*log)->send(sysex, 0, 3);
        (*log)->drain();
    }
    const std::string text = fileText(path);
    std::string expected = " 3 F0";
    for (int i = 0; i < 298; ++i) expected += " 11";
    expected += " F7\n";
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
    EXPECT_EQ(text.find('\n'), text.size() - 1);
}

}  // namespace
}  // namespace tram::platform
