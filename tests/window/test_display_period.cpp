// The display's period from animation-frame times, as a browser gives them:
// jittery, with frames that run late or are skipped.
#include "window/display_period.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Feeds `frames` animation frames at `hz`, each starting at a refresh
// (jittered by up to 0.5 ms); `skips(i)` refreshes are missed after frame i.
double periodAfter(double hz, int frames, const std::function<int(int)>& skips)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> jitter(-0.5, 0.5);
    DisplayPeriod period;
    double refresh = 1000.0;
    for (int i = 0; i < frames; ++i) {
        const double at = refresh + jitter(random);
        period.frameSeenAt(at, at);
        refresh += (1 + skips(i)) * 1000.0 / hz;
    }
    return period.ms();
}

TEST(DisplayPeriod, IsTheRefreshPeriodThroughLateAndSkippedFrames)
{
    struct Case {
        const char* name;
        double hz;
        std::function<int(int)> skips;
    };
    const Case cases[] = {
        {"steady 60 Hz", 60, [](int) { return 0; }},
        {"steady 144 Hz", 144, [](int) { return 0; }},
        {"a 200 ms frame every second", 60, [](int i) { return i % 60 == 59 ? 12 : 0; }},
        {"every other refresh missed", 60, [](int i) { return i % 2; }},
        {"two of three refreshes missed, now and then on time", 60, [](int i) { return i % 3 == 0 ? 0 : 2; }},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(periodAfter(c.hz, 300, c.skips), 1000.0 / c.hz, 0.6) << c.name;
}

TEST(DisplayPeriod, SixtyHertzUntilEnoughFramesWereSeen)
{
    EXPECT_NEAR(periodAfter(144, 3, [](int) { return 0; }), 1000.0 / 60, 1e-9);
    EXPECT_NEAR(periodAfter(144, 12, [](int) { return 0; }), 1000.0 / 144, 0.6);
}

// A hidden tab gets no frames for seconds; two callbacks in one refresh
// are one refresh.
TEST(DisplayPeriod, PausesAndDoubledFramesLeaveItAlone)
{
    DisplayPeriod period;
    double t = 0;
    for (int i = 0; i < 100; ++i, t += 1000.0 / 60) {
        period.frameSeenAt(t, t);
        period.frameSeenAt(t, t);
    }
    period.frameSeenAt(t + 5000, t + 5000);
    EXPECT_NEAR(period.ms(), 1000.0 / 60, 0.01);
}

} // namespace

namespace {
// A frame is seen at the refresh after its animation frame started; one
// whose animation frame ran late is seen at the first refresh after it ran.
TEST(DisplayPeriod, AFrameIsSeenAtTheNextRefreshAfterItRuns)
{
    const double refresh = 1000.0 / 60;
    struct Case {
        double runsAfterStart; // ms
        double seenAfterStart;
    };
    const Case cases[] = {
        {0.0, refresh},
        {refresh - 1, refresh},
        {refresh + 1, 2 * refresh},
        {190.0, 12 * refresh}, // a 200 ms task held the page's thread
    };
    for (const Case& c : cases) {
        DisplayPeriod period; // 60 Hz
        EXPECT_NEAR(period.frameSeenAt(5000.0, 5000.0 + c.runsAfterStart), 5000.0 + c.seenAfterStart, 1e-9)
            << c.runsAfterStart;
    }
}

// A browser dates a late animation frame at the refresh it was meant for:
// the frame before took that refresh, so this one is seen at the next.
TEST(DisplayPeriod, TwoFramesAreNeverSeenAtOneRefresh)
{
    const double refresh = 1000.0 / 60;
    DisplayPeriod period;
    EXPECT_NEAR(period.frameSeenAt(1000.0, 1000.0 + 20), 1000.0 + 2 * refresh, 1e-9);
    EXPECT_NEAR(period.frameSeenAt(1000.0 + refresh, 1000.0 + 25), 1000.0 + 3 * refresh, 1e-9);
    EXPECT_NEAR(period.frameSeenAt(1000.0 + 3 * refresh, 1000.0 + 3 * refresh + 2), 1000.0 + 4 * refresh, 1e-9);
}
} // namespace
