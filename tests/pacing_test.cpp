// pacing_test.cpp -- the rule of a paced loop: rounds kept on the clock, woken once a frame.
#include <gtest/gtest.h>

#include "screen/pacing.h"

using namespace screen;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

namespace {

PaceClock::time_point at(nanoseconds t) { return PaceClock::time_point(t); }

}  // namespace

TEST(Pacing, ARoundDueRunsAtOnceAndOneStillToComeWakesOnItsFrame) {
    const nanoseconds frame(10'000'000);  // frames every 10 ms, to keep the numbers plain
    struct Case {
        const char* name;
        nanoseconds aim, now;
        nanoseconds next_aim, wake;
    };
    const Case cases[] = {
        {"due: runs at once", milliseconds(20), milliseconds(25), milliseconds(21), milliseconds(25)},
        {"due just now", milliseconds(20), milliseconds(21), milliseconds(21), milliseconds(21)},
        {"still to come: the frame after it", milliseconds(20), milliseconds(20), milliseconds(21), milliseconds(30)},
        {"on a frame: that frame", milliseconds(29), milliseconds(25), milliseconds(30), milliseconds(30)},
        {"up to two frames behind: made up at once", milliseconds(5), milliseconds(25), milliseconds(6),
         milliseconds(25)},
        {"stalled for longer: on from now, no burst", milliseconds(5), milliseconds(40), milliseconds(40),
         milliseconds(40)},
    };
    for (const Case& c : cases) {
        PaceClock::time_point aim = at(c.aim);
        EXPECT_EQ(pace_round(aim, milliseconds(1), frame, at(c.now)), at(c.wake)) << c.name;
        EXPECT_EQ(aim, at(c.next_aim)) << c.name;
    }
}

// A loop of one round a millisecond, woken by a 60 Hz display: every frame's wakeup runs the
// 16 or 17 rounds due by then, and a second of rounds takes a second and 60 wakeups.
TEST(Pacing, ASecondOfMillisecondRoundsWakesSixtyTimes) {
    PaceClock::time_point aim = at(nanoseconds(0)), now = aim;
    int wakeups = 0;
    for (int round = 0; round < 1000; ++round) {
        const PaceClock::time_point wake = pace_round(aim, milliseconds(1), kDefaultFrame, now);
        if (wake > now) ++wakeups;
        now = std::max(now, wake);
    }
    EXPECT_EQ(wakeups, 60);
    EXPECT_GE(now, at(milliseconds(1000)));
    EXPECT_LT(now, at(milliseconds(1000)) + kDefaultFrame);
}
