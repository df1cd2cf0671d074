// Random songs, each changed by every editing operation and by a small model
// of it written here from the operations' rules: plain vectors, one event at a
// time, the Paste as one merge per repetition. The two must agree event for event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "edit/clipboard.h"
#include "edit/cut_paste.h"
#include "edit/edit_song.h"
#include "edit/search.h"
#include "edit/transforms.h"
#include "platform/state_reset.h"
#include "support/test_state.h"

namespace tram::edit {
namespace {

using test::Ev;
using Song = std::vector<std::vector<Ev>>;  // tracks 0-2

// The transforms, the cut and the fill select tracks 0 and 1, so track 2 shows that an unselected
// track keeps its events.
constexpr int kTracks = 3;
constexpr std::uint32_t kLast = 0xFFFFFF;

class EditModel : public test::StateTest {};

// Gives each track up to 120 events in time order. A step is 0 one time in four and 1 to 90 ticks
// otherwise, so equal times are common and the order among them is tested too.
Song randomSong(std::mt19937& rng) {
    static constexpr std::uint8_t kStatuses[] = {0x90, 0x91, 0xA2, 0xB0, 0xB5,
                                                 0xC1, 0xD0, 0xE3, 0xF0};
    Song song(kTracks);
    for (auto& track : song) {
        std::uint32_t t = 0;
        const int n = std::uniform_int_distribution<int>(0, 120)(rng);
        for (int i = 0; i < n; ++i) {
            t += std::uniform_int_distribution<std::uint32_t>(0, 3)(rng) == 0
                     ? 0
                     : std::uniform_int_distribution<std::uint32_t>(1, 90)(rng);
            const auto status = kStatuses[std::uniform_int_distribution<std::size_t>(0, 8)(rng)];
            // A braced list is evaluated from left to right, so the random draws come in a fixed
            // order.
            track.push_back({t, status, static_cast<std::uint8_t>(rng() % 128),
                             static_cast<std::uint8_t>(rng() % 128),
                             static_cast<std::uint16_t>(rng() % 700)});
        }
    }
    return song;
}

// Resets everything first, so that nothing left by the previous operation reaches the next one.
void install(const Song& song) {
    tram::resetAllState();
    for (int t = 0; t < kTracks; ++t)
        test::put(test::trackEvents(t), song[static_cast<std::size_t>(t)]);
}

Song installed() {
    Song song;
    for (int t = 0; t < kTracks; ++t) song.push_back(test::events(test::trackEvents(t)));
    return song;
}

bool isNote(const Ev& e) {
    return (e.status >> 4) == 9;
}
bool inRange(const Ev& e, std::uint32_t from, std::uint32_t thru) {
    return e.time >= from && e.time <= thru;
}
// Stable, because events that come to share a time must keep the order they had; the comparison
// event for event would notice a swap.
void sortStably(std::vector<Ev>& track) {
    std::stable_sort(track.begin(), track.end(),
                     [](const Ev& a, const Ev& b) { return a.time < b.time; });
}

// Applies `change` to the notes (or every event) of the range on tracks 0 and 1.
template <typename F>
Song modelled(Song song, std::uint32_t from, std::uint32_t thru, bool notesOnly, bool resort,
              F change) {
    // These must be the tracks that selection() picks. Each event is visited once and tested by
    // its time before the change, so one that moves within the range is not changed twice. The
    // sort waits until the whole track has been changed.
    for (int t = 0; t < 2; ++t) {
        auto& track = song[static_cast<std::size_t>(t)];
        for (Ev& e : track)
            if (inRange(e, from, thru) && (!notesOnly || isNote(e))) change(e);
        if (resort) sortStably(track);
    }
    return song;
}

struct Range {
    std::uint32_t from;
    std::uint32_t thru;
};

// The range is a single tick when the second draw is 0, and it may lie wholly behind the last
// event, so empty selections occur too.
Range randomRange(std::mt19937& rng) {
    const auto a = static_cast<std::uint32_t>(rng() % 6000);
    return {a, a + static_cast<std::uint32_t>(rng() % 6000)};
}

Selection selection(Range r) {
    return {test::tracksOf({0, 1}), r.from, r.thru, nullptr};
}

TEST_F(EditModel, TransformsMatchTheModel) {
    std::mt19937 rng(20270102);
    for (int round = 0; round < 40; ++round) {
        const Song song = randomSong(rng);
        const Range r = randomRange(rng);
        const std::uint16_t res = static_cast<std::uint16_t>(1 + rng() % 500);
        install(song);
        quantizeEvents(selection(r), res, true, true);
        EXPECT_EQ(
            installed(),
            modelled(song, r.from, r.thru, true, true,
                     [&](Ev& e) {
                         // Rounds to the nearest multiple of res, a tie going up: with res 100,
                         // 149 becomes 100 and 150 becomes 200.
                         const std::uint32_t below = e.time - e.time % res;
                         e.time = e.time - below >= below + res - e.time ? below + res : below;
                         const std::uint32_t d = e.duration;
                         // A duration shorter than res becomes one full step, a longer one the
                         // nearest multiple with ties going up, and then one tick is taken off:
                         // with res 100, 30 gives 99, 249 gives 199 and 250 gives 299.
                         std::uint32_t q = res;
                         if (d >= res) q = d % res * 2 < res ? d - d % res : d - d % res + res;
                         e.duration =
                             static_cast<std::uint16_t>(std::min<std::uint32_t>(q - 1, 65535));
                     }))
            << "quantize " << round;

        const std::uint16_t percent = static_cast<std::uint16_t>(1 + rng() % 300);
        install(song);
        lengthEvents(selection(r), percent, true, true);
        EXPECT_EQ(installed(), modelled(song, r.from, r.thru, false, true,
                                        [&](Ev& e) {
                                            const double f = percent / 100.0;
                                            // Scales the distance from the start of the range and
                                            // rounds a half up: from 1000 at 150 percent, 1101
                                            // becomes 1000 + 152. Stretched events can pass later
                                            // ones outside the range, so the track is sorted
                                            // again.
                                            e.time = r.from + static_cast<std::uint32_t>(std::floor(
                                                                  (e.time - r.from) * f + 0.5));
                                            if (isNote(e))
                                                e.duration = static_cast<std::uint16_t>(std::min(
                                                    65535.0, std::floor(e.duration * f + 0.5)));
                                        }))
            << "length " << round;

        const int shift = static_cast<int>(rng() % 3000) - 1500;
        // A slide to the left stops at the start of the song: a range from 200 with a shift of
        // -1500 gives -200 ticks, so no time falls below 0.
        const std::int64_t ticks = slideTicks(r.from, static_cast<std::int16_t>(shift), false);
        EXPECT_EQ(ticks, std::max<std::int64_t>(shift, -static_cast<std::int64_t>(r.from)));
        install(song);
        slideEvents(selection(r), ticks);
        EXPECT_EQ(installed(),
                  modelled(song, r.from, r.thru, false, true,
                           [&](Ev& e) { e.time = static_cast<std::uint32_t>(e.time + ticks); }))
            << "slide " << round;

        install(song);
        retrogradeEvents(selection(r));
        // Mirrors the range onto itself: in 100 to 400 an event at 150 goes to 350. Events sharing
        // a time are not reversed among themselves.
        EXPECT_EQ(installed(), modelled(song, r.from, r.thru, false, true,
                                        [&](Ev& e) { e.time = r.from + r.thru - e.time; }))
            << "retrograde " << round;

        const int amount = static_cast<int>(rng() % 41) - 20;
        const int tonic = static_cast<int>(rng() % 12);
        install(song);
        transposeEvents(selection(r), static_cast<std::int16_t>(amount), true, tonic);
        EXPECT_EQ(installed(), modelled(song, r.from, r.thru, true, false,
                                        [&](Ev& e) {
                                            int k = e.data1;
                                            // Walks the major scale on tonic one step at a time.
                                            // Going up, the semitone steps start at degrees 4 and
                                            // 11; going down, at 5 and 0. With tonic 0 and amount
                                            // 2, key 64 goes to 65 and then 67.
                                            for (int n = 0; n < std::abs(amount); ++n) {
                                                // k can be below the tonic or negative, and % keeps
                                                // the sign, so 12 is added to bring the degree into
                                                // 0 to 11.
                                                const int degree = ((k - tonic) % 12 + 12) % 12;
                                                if (amount > 0)
                                                    k += degree == 4 || degree == 11 ? 1 : 2;
                                                else
                                                    k -= degree == 5 || degree == 0 ? 1 : 2;
                                            }
                                            // Below 0 the original key is folded into the lowest
                                            // octave. Above 127 the result is folded into the
                                            // octave from 108, so 130 becomes 10 + 108 = 118.
                                            if (k < 0) k = e.data1 % 12;
                                            if (k > 127) k = k % 12 + 108;
                                            e.data1 = static_cast<std::uint8_t>(k);
                                        }))
            << "transpose " << round;

        const auto a = static_cast<std::uint8_t>(rng() % 128);
        const auto b = static_cast<std::uint8_t>(rng() % 128);
        install(song);
        scaleVelocities(selection(r), a, b);
        EXPECT_EQ(installed(),
                  modelled(song, r.from, r.thru, true, false,
                           [&](Ev& e) {
                               if (a == b) {
                                   e.data2 = a;
                               } else if (r.thru == r.from) {
                                   // A range of one tick has no slope and would divide by zero
                                   // below, so the velocity halfway between a and b is taken.
                                   e.data2 = static_cast<std::uint8_t>(a + (b - a) / 2);
                               } else {
                                   // Signed, since b - a can be negative. The division drops the
                                   // fraction towards zero: from 100 to 50 over 300 ticks, an
                                   // event 100 ticks in gets 100 - 16 = 84.
                                   const long long step =
                                       (static_cast<long long>(e.time) - r.from) * (b - a);
                                   e.data2 = static_cast<std::uint8_t>(
                                       a + step / static_cast<long long>(r.thru - r.from));
                               }
                           }))
            << "velocity " << round;
    }
}

// Cut with the hole deleted, then Paste at another place with a hole, n times.
TEST_F(EditModel, CutAndPasteMatchTheModel) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        const Song song = randomSong(rng);
        const Range r = randomRange(rng);
        install(song);
        TakeOptions o;
        o.from = r.from;
        o.thru = r.thru;
        o.isHoleDeleted = true;
        o.isSharp = (round & 1) != 0;
        cutEvents(test::tracksOf({0, 1}), o);
        Song model = song;
        Song clip(kTracks);
        for (int t = 0; t < 2; ++t) {
            std::vector<Ev> kept;
            for (Ev e : model[static_cast<std::size_t>(t)]) {
                if (!inRange(e, r.from, r.thru)) {
                    if (e.time > r.thru) e.time -= r.thru - r.from;
                    kept.push_back(e);
                    continue;
                }
                // Has to come before the time is made relative, because thru is an absolute time.
                if (o.isSharp && isNote(e) && e.time + e.duration > r.thru)
                    e.duration = static_cast<std::uint16_t>(r.thru - e.time);
                e.time -= r.from;
                clip[static_cast<std::size_t>(t)].push_back(e);
            }
            sortStably(kept);
            model[static_cast<std::size_t>(t)] = kept;
        }
        // Stops at a difference, since the paste below builds on this model and this clipboard.
        ASSERT_EQ(installed(), model) << "cut " << round;
        for (int t = 0; t < kTracks; ++t)
            ASSERT_EQ(test::events(clipboard.tracks[static_cast<std::size_t>(t)]),
                      clip[static_cast<std::size_t>(t)])
                << "clipboard " << round;

        PasteOptions p;
        p.start = rng() % 5000;
        p.repetitions = 1 + rng() % 5;
        p.hole = static_cast<HoleKind>(rng() % 3);
        // Not the tracks that were cut: with a hole in the selected tracks, track 0 is pasted into
        // without one, and track 2 gets one though its clipboard entry is empty.
        p.holeTracks = test::tracksOf({1, 2});
        const PastePlan plan = planPaste(p);
        ASSERT_FALSE(plan.isTooManyEvents || plan.isPastLastTime);
        ASSERT_EQ(pasteEvents(p, plan), PasteOutcome::Done);
        // Repetitions are spaced by the latest time in the whole clipboard, not by the length of
        // the range cut, so silence after the last event is not repeated. An empty clipboard gives
        // 0.
        std::uint32_t length = 0;
        for (const auto& entry : clip)
            if (!entry.empty()) length = std::max(length, entry.back().time);
        for (int t = 0; t < kTracks; ++t) {
            auto& track = model[static_cast<std::size_t>(t)];
            const bool holed =
                p.hole == HoleKind::AllTracks || (p.hole == HoleKind::SelectedTracks && t >= 1);
            // The track's events move before the merge, or the pasted ones would move with them.
            // An event exactly at the start moves too.
            if (holed)
                for (Ev& e : track)
                    if (e.time >= p.start) e.time += p.repetitions * length;
            for (std::uint32_t j = 0; j < p.repetitions;
                 ++j) {  // one merge per repetition, pasted first
                // Both lists are in time order, so one pass is enough. The strict comparison puts
                // a pasted event ahead of its equals, including those of the repetition before:
                // with a length of 300, the second copy's event at 0 precedes the first copy's at
                // 300.
                std::vector<Ev> merged;
                std::size_t i = 0;
                for (Ev c : clip[static_cast<std::size_t>(t)]) {
                    c.time += p.start + j * length;
                    while (i < track.size() && track[i].time < c.time) merged.push_back(track[i++]);
                    merged.push_back(c);
                }
                merged.insert(merged.end(), track.begin() + static_cast<std::ptrdiff_t>(i),
                              track.end());
                track = merged;
            }
        }
        EXPECT_EQ(installed(), model) << "paste " << round;
    }
}

TEST_F(EditModel, ControllerFillAndInterpolateMatchTheModel) {
    std::mt19937 rng(99);
    for (int round = 0; round < 40; ++round) {
        const Song song = randomSong(rng);
        const Range r = randomRange(rng);
        const FillValues v{
            static_cast<std::uint8_t>(rng() % 8), static_cast<std::uint8_t>(rng() % 16),
            static_cast<std::uint8_t>(rng() % 128), static_cast<std::uint8_t>(rng() % 128)};
        install(song);
        controllerFill(selection(r), v);
        Song model = song;
        for (int t = 0; t < 2; ++t) {
            auto& track = model[static_cast<std::size_t>(t)];
            // The channel in the low four bits is not compared, so the controller is removed on
            // every channel, not only on the one being filled.
            std::erase_if(track, [&](const Ev& e) {
                return inRange(e, r.from, r.thru) && (e.status >> 4) == 0xB && e.data1 == v.number;
            });
            std::vector<Ev> fill;
            const int step = v.last >= v.first ? 1 : -1;
            // One event for each value, first and last included, so the end test follows the push.
            // From 10 to 14 over 100 ticks the offsets are 0, 25, 50, 75 and 100. For falling
            // values both differences are negative, and the offsets still come out positive.
            for (int x = v.first;; x += step) {
                std::uint32_t at = r.from;
                if (v.first != v.last)
                    at = r.from +
                         static_cast<std::uint32_t>(static_cast<long long>(r.thru - r.from) *
                                                    (x - v.first) / (v.last - v.first));
                fill.push_back({at, static_cast<std::uint8_t>(0xB0 | v.channel), v.number,
                                static_cast<std::uint8_t>(x), 1});
                if (x == v.last) break;
            }
            for (const Ev& f : fill) {  // behind every event of its time
                // Values that fall on the same tick keep their order, as each goes behind the one
                // inserted before it.
                auto at =
                    std::upper_bound(track.begin(), track.end(), f.time,
                                     [](std::uint32_t t0, const Ev& e) { return t0 < e.time; });
                track.insert(at, f);
            }
        }
        EXPECT_EQ(installed(), model) << "fill " << round;

        EventFilter search = resetFilter();
        EventFilter replacement = resetFilter();
        const auto lo = static_cast<std::int16_t>(rng() % 128);
        const auto hi = static_cast<std::int16_t>(rng() % 128);
        // The limits are swapped between the two criteria, so whenever lo and hi differ one
        // mapping rises and the other falls.
        replacement.criteria[kNoteVelocity] = {lo, hi, 0};
        replacement.criteria[kControlValue] = {hi, lo, 0};
        install(song);
        interpolateEvents(selection(r), search, replacement);
        model = song;
        for (int t = 0; t < 2; ++t)
            for (Ev& e : model[static_cast<std::size_t>(t)]) {
                if (!inRange(e, r.from, r.thru) || e.status == 0xF0) continue;
                if (isNote(e) && (e.data1 > 108 || e.duration == 0))
                    continue;  // the search filter's reset ranges
                if ((e.status >> 4) == 0xA && e.data1 > 108) continue;
                // Maps 0 to 127 onto lo to hi: with lo 20 and hi 100, a velocity of 64 gives 20 +
                // 5120 / 127 = 60. Dividing before multiplying would lose nearly all steps in
                // between.
                if (isNote(e) && lo != hi)
                    e.data2 = static_cast<std::uint8_t>(lo + (hi - lo) * e.data2 / 127);
                if (isNote(e) && lo == hi) e.data2 = static_cast<std::uint8_t>(lo);
                if ((e.status >> 4) == 0xB)
                    e.data2 =
                        static_cast<std::uint8_t>(lo == hi ? hi : hi + (lo - hi) * e.data2 / 127);
            }
        EXPECT_EQ(installed(), model) << "interpolate " << round;
    }
}

}  // namespace
}  // namespace tram::edit
