// Saves of a song of about 1 MiB (as much as the song heap holds) killed with SIGKILL at random
// moments: the file is always the whole old or the whole new song, at most the one temporary file
// of the interrupted save is left, and the next save removes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/song_files.h"
#include "platform/safe_write.h"
#include "store/event_list.h"
#include "store/track_table.h"
#include "support/temp_dir.h"
#include "support/test_state.h"
#include "workfile/work_file_writer.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 200;
constexpr std::uint32_t kEventsPerTrack = 42000;  // three tracks: 1,008,000 bytes of events

std::vector<std::uint8_t> songWithVelocity(std::uint8_t velocity) {
    for (int t = 1; t <= 3; ++t) {
        store::Event* e =
            store::allocateEventList(store::trackTable.tracks[t].events, kEventsPerTrack);
        if (e == nullptr) return {};
        for (std::uint32_t i = 0; i < kEventsPerTrack; ++i)
            e[i] = store::Event{i * 4, 0x90, static_cast<std::uint8_t>(40 + i % 40), velocity, 2};
    }
    return workfile::songBytes();
}

std::vector<std::string> temporaryFiles(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (platform::temporaryFileOwner(name, "SONG.WRK")) names.push_back(name);
    }
    return names;
}

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    const std::string text = test::readFileText(path);
    return {text.begin(), text.end()};
}

class SaveKill : public test::StateTest {
  protected:
    test::TempDir dir;
};

TEST_F(SaveKill, AKilledSaveLeavesTheWholeOldOrNewSongAndOneTemporaryFileAtMost) {
    const std::vector<std::uint8_t> a = songWithVelocity(100);
    const std::vector<std::uint8_t> b = songWithVelocity(50);
    ASSERT_GE(a.size(), 1'000'000u);
    ASSERT_EQ(a.size(), b.size());
    const fs::path song = dir / "SONG.WRK";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(writeWorkBytes(song, a));
    const auto saveMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();

    // Kills land anywhere from before the first save to well into the later ones.
    std::mt19937 random(16);
    std::uniform_int_distribution<long> delay(0, 3 * saveMicros + 2000);
    int interrupted = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (unsigned n = 0;; ++n) writeWorkBytes(song, n % 2 == 0 ? b : a);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::vector<std::uint8_t> now = fileBytes(song);
        ASSERT_TRUE(now == a || now == b)
            << "after kill " << kill << ": " << now.size() << " bytes";
        const auto left = temporaryFiles(dir.path());
        ASSERT_LE(left.size(), 1u) << "after kill " << kill;
        interrupted += static_cast<int>(left.size());
    }
    // The kills did catch saves on the way, or the test proved nothing.
    EXPECT_GT(interrupted, kKills / 4);

    ASSERT_TRUE(writeWorkBytes(song, a));
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
    EXPECT_EQ(fileBytes(song), a);
}

}  // namespace
}  // namespace tram::app
