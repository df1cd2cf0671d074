// Low memory never leaves a half-built box behind: with the heap filled so that
// a dialog, a question or the file selector runs out at each of its steps in
// turn, every attempt returns and gives back every window and block it made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "screen/dialog.h"
#include "screen/file_selector.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "screen/window.h"
#include "store/heapmem.h"
#include "support/temp_dir.h"

namespace tram::screen {
namespace {

using namespace std::literals;
namespace keys = platform::key_codes;

class LowMemory : public test::KitTest {
  protected:
    static int windowCount() {
        int n = 0;
        for (Window* w = windows.topLevel; w; w = w->next) ++n;
        return n;
    }

    // Fills the heap with large blocks, then the rest with small ones, so that
    // releasing the small ones one by one frees memory in small steps.
    void fillHeap() {
        for (const std::uint32_t bytes : {4096u, 16u}) {
            for (;;) {
                const store::Handle h = store::allocateBlock(bytes);
                if (!store::isLiveHandle(h)) break;
                filler_.push_back(h);
            }
        }
    }

    // Runs the box once per released filler block, from nothing free until it
    // has room to spare; after each run the windows and the heap are as before.
    template <typename Run>
    void runAtEveryStep(Run run) {
        fillHeap();
        const int windowsBefore = windowCount();
        baseWindows = windowsBefore;
        runsShown = 0;
        setIdleHook(noteShown);
        int attempts = 0;
        while (!filler_.empty() && store::freeBytes() < 32768) {
            const int handles = store::handlesInUse();
            const std::uint32_t free = store::freeBytes();
            isShownThisRun = false;
            platform::scriptIdle(1);
            platform::scriptKey(keys::Escape);
            platform::scriptKey(keys::Escape);
            run();
            if (isShownThisRun) ++runsShown;
            platform::headlessInput.script.clear();
            platform::resetHeadlessInput();
            keyboard.keys.clear();
            keyboard.isQuitSeen = false;
            ASSERT_EQ(windowCount(), windowsBefore) << "after " << attempts << " steps";
            ASSERT_EQ(store::handlesInUse(), handles) << "after " << attempts << " steps";
            ASSERT_EQ(store::freeBytes(), free) << "after " << attempts << " steps";
            store::releaseBlock(filler_.back());
            filler_.pop_back();
            ++attempts;
        }
        // Some attempts ran out of memory and the last ones had the box open.
        EXPECT_GT(attempts - runsShown, 0);
        EXPECT_GT(runsShown, 0);
        for (const store::Handle h : filler_) store::releaseBlock(h);
        filler_.clear();
    }

    // The idle step before the first Escape: is the box on the window stack?
    static void noteShown() {
        if (windowCount() > baseWindows) isShownThisRun = true;
    }
    static inline int baseWindows = 0;
    static inline bool isShownThisRun = false;
    static inline int runsShown = 0;

    std::vector<store::Handle> filler_;
};

TEST_F(LowMemory, DialogUndoesWhatItMade) {
    Button own[] = {{"Go", 0, 9, 30, 1}};
    const DialogItem items[] = {{2, 3, "Mode\0One\0Two\0Three\0"sv, kOptionList},
                                {2, 24, "Loop", kCheckBox},
                                {4, 24, "Shift", kSignedItem, -48, 48},
                                {6, 3, "Name", kTextItem, 1, 8},
                                {9, 30, "", kButtonRow, 1, 0, own}};
    const DialogBox box{"Memory", 14, 60, items};
    runAtEveryStep([&] {
        std::int16_t mode = 0, loop = 0, shift = 0;
        std::string name = "abc";
        runDialogWithButtons(box, [](int, int) { return 3; }, {&mode, &loop, &shift, &name});
    });
}

TEST_F(LowMemory, QuestionUndoesWhatItMade) {
    runAtEveryStep([] { askYesNo("Keep take?", 1); });
}

TEST_F(LowMemory, FileSelectorUndoesWhatItMade) {
    test::TempDir dir;
    test::writeFileText(dir / "A.WRK", "");
    test::writeFileText(dir / "b.wrk", "");
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    runAtEveryStep([] {
        std::string path;
        selectFile(path, "*.WRK");
    });
    std::filesystem::current_path(old);
}

}  // namespace
}  // namespace tram::screen
