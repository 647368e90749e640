// The show time of each frame: offline the clock's ticks since the show
// started, live (here without music) real time on from the start.
#include "app/show_timer.h"
#include "audio/music.h"
#include "ogg_fixture.h"
#include "platform/tick_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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

// Offline the timer is the only one that knows when the show started: the
// music's position (and so the spectrum the scenes read) follows the show
// time it gives, from the position the music started at.
TEST(ShowTimerOffline, CarriesTheMusicAlong)
{
    constexpr int rate = 22050;
    const std::string path = (std::filesystem::temp_directory_path() / "q9_show_timer_music.ogg").string();
    ASSERT_TRUE(writeOggFile(path, rate, 2, std::vector<float>(static_cast<size_t>(rate) * 2 * 4, 0.0f)));
    const MusicSession session(MusicMode::offline);
    platform::ShowClock clock = platform::ShowClock::virtualAt(600000);
    initMusic(nullptr);
    loadMusic(path.c_str());
    ASSERT_TRUE(playMusic(1.0));
    ShowTimer timer(clock, 1000);
    const int64_t startFrame = musicHeardFrame();
    EXPECT_EQ(startFrame, rate);
    for (uint32_t elapsed : {0u, 40u, 2500u}) {
        clock.setTicks(600000 + elapsed);
        ASSERT_EQ(timer.showTime(0), 1000 + elapsed);
        EXPECT_EQ(musicHeardFrame(), startFrame + int64_t{elapsed} * rate / 1000) << elapsed;
        EXPECT_EQ(musicHeardNs(0), (1000 + int64_t{elapsed}) * 1'000'000) << elapsed;
    }
    std::filesystem::remove(path);
}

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
