/*
 * Checks how the framework changes, runs and refreshes views, and what it falls back on when one
 * cannot open. Two fake views take the event and measure slots beside the real Track view; they
 * count calls and can be told to refuse to open. A hook records each reported switch as a pair of
 * old and new view numbers. Tests set canOpen before the switch that should fail and then compare
 * the counts, the active view and the recorded pairs.
 */
#include "views/view_framework.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "views/views_fixture.h"

namespace tram::test {
namespace {

// A view that records the operations it is asked for and can refuse to open.
struct FakeView final : views::View {
    bool canOpen = true;
    int opens = 0;
    int closes = 0;
    int runs = 0;
    int refreshes = 0;
    bool open() override {
        ++opens;
        return canOpen;
    }
    void close() override { ++closes; }
    int run() override {
        ++runs;
        return keys::F10;
    }
    void redraw() override {}
    void refresh() override { ++refreshes; }
    void follow() override {}
};

// Holds the pairs in a function static because the hook that fills it captures nothing. The list
// is shared between tests, so SetUp empties it.
std::vector<std::pair<int, int>>& switches() {
    static std::vector<std::pair<int, int>> s;
    return s;
}

class ViewFrameworkTest : public ViewTest {
  protected:
    void SetUp() override {
        // Must come first: it opens the Track view and installs its own hooks, which setViewHooks
        // below then replaces.
        ViewTest::SetUp();
        switches().clear();
        views::setViewHooks(
            {nullptr, nullptr, [](int a, int b) { switches().emplace_back(a, b); }});
        views::registerView(views::kEventView, &events);
        views::registerView(views::kMeasureView, &measures);
    }
    void TearDown() override {
        // The registry holds pointers to members of this test object, so they are taken out before
        // the object is destroyed.
        views::registerView(views::kEventView, nullptr);
        views::registerView(views::kMeasureView, nullptr);
        views::registerView(views::kNoteView, nullptr);
        ViewTest::TearDown();
    }
    FakeView events;
    FakeView measures;
};

TEST_F(ViewFrameworkTest, SwitchingToTheActiveViewDoesNothing) {
    const int frames = headlessTerminal().frames;
    EXPECT_TRUE(views::switchView(views::kTrackView));
    EXPECT_EQ(headlessTerminal().frames, frames);
    EXPECT_TRUE(switches().empty());
}

TEST_F(ViewFrameworkTest, SwitchClosesTheOldViewAndMovesTheCheckMark) {
    ASSERT_TRUE(views::switchView(views::kEventView));
    EXPECT_EQ(views::viewFramework.activeView, views::kEventView);
    EXPECT_FALSE(views::trackView.isOpen);
    EXPECT_EQ(events.opens, 1);
    EXPECT_EQ(views::runActiveView(), keys::F10);
    EXPECT_EQ(events.runs, 1);
    ASSERT_TRUE(views::switchView(views::kTrackView));
    EXPECT_EQ(events.closes, 1);
    EXPECT_TRUE(views::trackView.isOpen);
    // Track view is 0 and event view is 1, so this is one switch out and one back.
    EXPECT_EQ(switches(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));
}

TEST_F(ViewFrameworkTest, AViewThatCannotOpenLeavesThePreviousOneOpen) {
    measures.canOpen = false;
    ASSERT_TRUE(views::switchView(views::kEventView));
    EXPECT_FALSE(views::switchView(views::kMeasureView));
    EXPECT_EQ(views::viewFramework.activeView, views::kEventView);
    // The event view was closed to make way for the measure view, then opened a second time when
    // that failed. The failed attempt is not reported, so one pair remains.
    EXPECT_EQ(events.opens, 2);  // opened again
    EXPECT_EQ(switches().size(), 1u);
}

TEST_F(ViewFrameworkTest, WhenThePreviousViewCannotReopenTheTrackViewOpens) {
    ASSERT_TRUE(views::switchView(views::kEventView));
    // Refusing only from now on lets the event view open once and then fail as the place to return
    // to, which leaves the Track view as the last resort.
    events.canOpen = false;
    measures.canOpen = false;
    EXPECT_FALSE(views::switchView(views::kMeasureView));
    EXPECT_EQ(views::viewFramework.activeView, views::kTrackView);
    EXPECT_TRUE(views::trackView.isOpen);
    EXPECT_EQ(switches().back(), std::make_pair(1, 0));
}

TEST_F(ViewFrameworkTest, WhenNoViewOpensTheProgramEnds) {
    ASSERT_TRUE(views::switchView(views::kEventView));
    events.canOpen = false;
    measures.canOpen = false;
    // Puts a view that refuses to open in the Track view's slot, so that the last fallback fails
    // too and the framework has to raise the fatal error.
    views::registerView(views::kTrackView, &measures);
    EXPECT_THROW(views::switchView(views::kMeasureView), FatalErrorRaised);
    EXPECT_TRUE(wasReported("Not enough memory"));
    views::resetTrackView();  // registers the real Track view again
}

TEST_F(ViewFrameworkTest, ViewsNotInTheProgramAreNotSwitchedTo) {
    EXPECT_FALSE(views::switchView(views::kNoteView));
    EXPECT_EQ(views::viewFramework.activeView, views::kTrackView);
    EXPECT_TRUE(views::trackView.isOpen);
}

TEST_F(ViewFrameworkTest, AnUnknownActiveViewIsReportedAndTheTrackViewRuns) {
    // Closed first, so that isOpen at the end shows that runActiveView() opened the view again.
    // The queued F10 is the key the Track view then returns.
    views::trackViewOperations().close();
    views::viewFramework.activeView = 7;
    platform::scriptKey(keys::F10);
    EXPECT_EQ(views::runActiveView(), keys::F10);
    EXPECT_TRUE(wasReported("Unknown window"));
    EXPECT_EQ(views::viewFramework.activeView, views::kTrackView);
    EXPECT_TRUE(views::trackView.isOpen);
}

TEST_F(ViewFrameworkTest, NowMovedRefreshesOnlyViewsThatShowNow) {
    views::nowMovedRefresh();
    ASSERT_TRUE(views::switchView(views::kEventView));
    views::nowMovedRefresh();
    // The first call came while the Track view was active and must not reach the event view; the
    // second does, which makes 1 and not 2.
    EXPECT_EQ(events.refreshes, 1);
}

TEST_F(ViewFrameworkTest, ScrollBarPartsStandForKeys) {
    const int kVertical[] = {keys::AltZ, keys::CtrlZ, keys::PgUp,
                             keys::PgDn, keys::Home,  keys::End};
    const int kHorizontal[] = {keys::Left, keys::Right,    keys::ShiftTab,
                               keys::Tab,  keys::CtrlHome, keys::CtrlEnd};
    // Parts count from 1 and the arrays from 0. Anything outside 1-6 gives 0, meaning no key.
    for (int part = 1; part <= 6; ++part) {
        EXPECT_EQ(views::scrollResultKey(part, true), kVertical[part - 1]) << part;
        EXPECT_EQ(views::scrollResultKey(part, false), kHorizontal[part - 1]) << part;
    }
    EXPECT_EQ(views::scrollResultKey(7, true), 0);
    EXPECT_EQ(views::scrollResultKey(0, false), 0);
}

}  // namespace
}  // namespace tram::test
