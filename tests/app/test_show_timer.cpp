// The show time of each frame: offline the clock's ticks since the show
// started, live (here without music) real time on from the start.
#include "app/show_timer.h"
#include "platform/tick_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct OfflineCase {
    const char* name;
    uint32_t clockAt; // the virtual clock when the timer is made
    uint32_t startMs; // the show time it starts at
};

void PrintTo(const OfflineCase& c, std::ostream* os) { *os << c.name; }

class ShowTimerOffline : public ::testing::TestWithParam<OfflineCase> {};

// The moment a frame is seen is not read offline: the clock alone counts.
TEST_P(ShowTimerOffline, CountsTheClocksTicksFromTheStart)
{
    const OfflineCase& c = GetParam();
    platform::ShowClock clock = platform::ShowClock::virtualAt(c.clockAt);
    ShowTimer timer(clock, c.startMs);
    EXPECT_EQ(timer.showTime(0), c.startMs);
    for (uint32_t elapsed : {1u, 100u, 86000u}) {
        clock.setTicks(c.clockAt + elapsed);
        EXPECT_EQ(timer.showTime(platform::monotonicNs()), c.startMs + elapsed) << elapsed;
        EXPECT_EQ(timer.showTime(0), c.startMs + elapsed) << elapsed;
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ShowTimerOffline,
                         ::testing::Values(OfflineCase{"fromTheBeginning", 600000, 0},
                                           OfflineCase{"fromTheMiddle", 600000, 54000},
                                           // The tick counter wraps after 49 days, as getTickCount's does.
                                           OfflineCase{"acrossTheTickWrap", 0xFFFFFF00u, 30000},
                                           OfflineCase{"startLaterThanTheClock", 1000, 54000}),
                         [](const ::testing::TestParamInfo<OfflineCase>& info) {
                             return std::string(info.param.name);
                         });

// Without music the live show runs on real time from its start: the
// moment asked for, not the clock's ticks, gives the time.
TEST(ShowTimerLive, WithoutMusicRunsOnRealTimeFromTheStart)
{
    platform::ShowClock clock = platform::ShowClock::real();
    ShowTimer timer(clock, 30000);
    const int64_t now = platform::monotonicNs();
    const uint32_t atNow = timer.showTime(now);
    EXPECT_GE(atNow, 30000u);
    EXPECT_LT(atNow, 31000u);
    const uint32_t later = timer.showTime(now + 20'000'000'000);
    EXPECT_EQ(later, atNow + 20000);
}

} // namespace
