// Long random sequences of list operations on a small, fragmented heap, checked
// against plain vectors and the heap's own bookkeeping after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "store/event_list.h"
#include "store/heapmem.h"
#include "support/test_state.h"

namespace tram::store {
namespace {

using Model = std::vector<Event>;

bool sameEvent(const Event& a, const Event& b) {
    return a.time == b.time && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 &&
           a.duration == b.duration;
}

// Reference forms, written from the ordering rules rather than from the code.
Model modelMerge(const Model& a, const Model& b, Tick offset) {
    Model out;
    for (Event e : b) {
        // time holds 24 bits, so the sum wraps here as it does in the list under test.
        e.time = e.time + offset;
        out.push_back(e);
    }
    out.insert(out.end(), a.begin(), a.end());  // b first: equal times keep b in front
    // The sort has to be stable: it keeps b's events in front at equal times and leaves the order
    // of equal times within both lists alone.
    std::stable_sort(out.begin(), out.end(),
                     [](const Event& x, const Event& y) { return x.time < y.time; });
    return out;
}

void modelShift(Model& m, Tick from, Tick delta, bool later) {
    for (Event& e : m) {
        if (e.time < from) continue;
        // The sum is formed in 64 bits so that it cannot wrap before the limit is applied. Moving
        // earlier stops at 0: time 300 less 500 gives 0.
        if (later)
            e.time = std::min<std::uint64_t>(std::uint64_t{e.time} + delta, kMaxEventTime);
        else
            e.time = e.time > delta ? e.time - delta : 0;
    }
    // Events moved earlier can pass ones before from: with from 1000 and delta 100, 950 and 1020
    // become 920 and 950. Stability puts a moved event behind an unmoved one of equal time.
    std::stable_sort(m.begin(), m.end(),
                     [](const Event& x, const Event& y) { return x.time < y.time; });
}

class EventListModelTest : public test::StateTest {
  protected:
    static constexpr int kLists = 4;
    std::array<EventList, kLists> lists{};
    std::array<Model, kLists> models{};
    std::vector<Handle> clutter;  // other blocks, some locked, to fragment the arena
    // The fixed seed repeats the same operations with the same library, so a reported step can be
    // reached again.
    std::mt19937 random{20261222};

    // Both bounds are inclusive, hence n - 1, and n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    Tick someTime() { return static_cast<Tick>(pick(2000)); }
    Event someEvent() {
        return Event{someTime(), static_cast<std::uint32_t>(0x90 + pick(16)),
                     static_cast<std::uint8_t>(pick(128)), static_cast<std::uint8_t>(pick(128)),
                     static_cast<std::uint16_t>(pick(65536))};
    }

    void expectMatches(int step) {
        for (int i = 0; i < kLists; ++i) {
            ASSERT_EQ(lists[i].count, models[i].size()) << "step " << step << " list " << i;
            const Event* e = eventAddress(lists[i]);
            for (std::size_t k = 0; k < models[i].size(); ++k)
                ASSERT_TRUE(sameEvent(e[k], models[i][k])) << "step " << step << " list " << i;
            if (!isEmpty(lists[i])) {
                // Eight bytes per event, rounded up to a paragraph of 16: three events are 24
                // bytes and take 32.
                ASSERT_EQ(blockBytes(lists[i].handle), (lists[i].count * 8u + 15) / 16 * 16);
            }
        }
        ASSERT_TRUE(checkHeap()) << "step " << step;
        ASSERT_TRUE(test::capturedMessages().empty()) << "step " << step;
        expectSoundArena(step);
    }

    void expectSoundArena(int step) {
        const std::vector<HeapBlock> blocks = heapBlocks();
        std::uint32_t next = arenaBase();
        bool previousFree = false;
        for (const HeapBlock& b : blocks) {
            ASSERT_EQ(b.paragraph, next) << "step " << step;
            const bool isFree = b.handle == kNoHandle;
            ASSERT_FALSE(isFree && previousFree) << "unmerged free blocks at step " << step;
            previousFree = isFree;
            // A block takes one paragraph beyond its size, so the next one starts at this start
            // plus size plus 1. Ending at the arena's end shows that no paragraph was lost.
            next = b.paragraph + b.size + 1;
        }
        ASSERT_EQ(next, arenaBase() + arenaParagraphs()) << "step " << step;
    }

    void churnClutter() {
        if (!clutter.empty() && pick(2) == 0) {
            const int k = pick(static_cast<int>(clutter.size()));
            // One unlock is enough, since a block is locked at most once, when it is made.
            if (lockCount(clutter[k]) > 0) unlockBlock(clutter[k]);
            releaseBlock(clutter[k]);
            clutter.erase(clutter.begin() + k);
            return;
        }
        const Handle h = allocateBlock(static_cast<std::uint32_t>(pick(200)));
        if (h == kNoHandle) return;
        if (pick(4) == 0) lockBlock(h);
        clutter.push_back(h);
    }

    void step() {
        const int i = pick(kLists);
        const int j = pick(kLists);
        EventList& list = lists[i];
        Model& model = models[i];
        switch (pick(9)) {
            case 0: {
                const Event e = someEvent();
                const std::uint32_t at = findAfterEqual(list, e.time);
                // The model follows just on success. When the call returns false, as on a full
                // heap, the later comparison demands an unchanged list.
                if (insertEvent(list, at, e)) model.insert(model.begin() + at, e);
                break;
            }
            case 1:
                if (!model.empty()) {
                    const int at = pick(static_cast<int>(model.size()));
                    ASSERT_TRUE(deleteEvent(list, static_cast<std::uint32_t>(at)));
                    model.erase(model.begin() + at);
                }
                break;
            case 2: {
                const auto first =
                    static_cast<std::uint32_t>(pick(static_cast<int>(model.size()) + 1));
                const auto end =
                    static_cast<std::uint32_t>(pick(static_cast<int>(model.size()) + 1));
                // first may lie at or behind end; the list call must then do nothing, as the model
                // does.
                deleteEventRange(list, first, end);
                if (first < end) model.erase(model.begin() + first, model.begin() + end);
                break;
            }
            case 3: {
                const bool consumeA = pick(4) == 0;
                const bool consumeB = pick(4) == 0;
                const Tick offset = static_cast<Tick>(pick(3)) * 480;
                // Computed before the call, which may empty or overwrite its inputs.
                const Model merged = modelMerge(models[i], models[j], offset);
                // The result goes to list i, j, or a third list.
                const int r = pick(3) == 0 ? pick(kLists) : (pick(2) == 0 ? i : j);
                if (i == j && (consumeA != consumeB)) break;  // one list cannot be both
                if (!mergeEventLists(lists[r], lists[i], consumeA, lists[j], consumeB, offset))
                    break;
                // Clear the consumed inputs before storing the result: r can equal i or j, and the
                // other order would wipe it.
                if (consumeA) models[i].clear();
                if (consumeB) models[j].clear();
                models[r] = merged;
                break;
            }
            case 4:
                if (copyEventList(lists[j], list)) model = models[j];
                break;
            case 5: {
                const Tick from = someTime();
                const Tick delta = someTime();
                const bool later = pick(2) == 0;
                if (later)
                    shiftLater(list, from, delta);
                else
                    shiftEarlier(list, from, delta);
                modelShift(model, from, delta, later);
                break;
            }
            case 6: {
                // A copy, because j may equal i and a vector cannot insert a range of itself.
                const Model source = models[j];
                const std::uint32_t at = findAfterEqual(list, source.empty() ? 0 : source[0].time);
                // Keeps the list sorted only when the source fits at that place.
                const bool sorted =
                    source.empty() || at == model.size() || model[at].time >= source.back().time;
                // With 10 and 30 in the list, 15 and 20 go in at index 1; 15 and 40 would break
                // the order at 30 and are skipped.
                if (sorted && insertEventList(list, at, lists[j]))
                    model.insert(model.begin() + at, source.begin(), source.end());
                break;
            }
            case 7:
                churnClutter();
                break;
            default:
                // One in nine steps gets here and one in eight of those releases, about one step
                // in 72, so lists have time to grow.
                if (pick(8) == 0) {
                    releaseEventList(list);
                    model.clear();
                }
                break;
        }
    }
};

TEST_F(EventListModelTest, RandomOperationsKeepListsAndHeapSound) {
    ASSERT_TRUE(createHeap(0, 300, 0));  // under 600 events in all: merges do run out
    for (int s = 0; s < 6000; ++s) {
        step();
        // An ASSERT inside step() or expectMatches() returns from that function alone, so the loop
        // has to stop itself.
        if (HasFatalFailure()) return;
        expectMatches(s);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace tram::store
