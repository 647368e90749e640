// The pacer fed with simulated times: a draw time per frame, and a display
// whose swaps either return at once or wait, as vsync does, while its swap
// chain is full.
#include "window/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

namespace {
using Micros = FramePacer::Micros;
constexpr Micros second = 1000000;

TEST(FramePacer, PeriodFromTheReportedRefreshRate)
{
    struct Case {
        int hz;
        Micros period;
    };
    const Case cases[] = {
        {0, 16666},                                            // unknown: 60 Hz
        {60, 16666},     {75, 13333}, {144, 6944}, {1, 16666}, // a driver's nonsense
        {100000, 16666},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramePacer::periodFor(c.hz), c.period) << c.hz << " Hz";
}

// Returns from a swap issued at `now`: at once when the display does not
// wait; else as a swap chain does, at once while fewer than `buffers`
// frames wait to be shown (one per refresh), and otherwise when the oldest
// of them goes on screen.
struct Display {
    Micros refresh = 0; // 0: the swap never waits
    int buffers = 0;
    std::deque<Micros> queued; // when each waiting frame goes on screen
    Micros swap(Micros now)
    {
        if (refresh == 0)
            return now;
        while (!queued.empty() && queued.front() <= now)
            queued.pop_front();
        const Micros nextRefresh = (now / refresh + 1) * refresh;
        queued.push_back(queued.empty() ? nextRefresh : std::max(nextRefresh, queued.back() + refresh));
        if (static_cast<int>(queued.size()) <= buffers)
            return now;
        const Micros shown = queued.front();
        queued.pop_front();
        return shown;
    }
};

struct Presents {
    std::vector<Micros> presents; // when each swap returned
    Micros waited = 0;
    bool paced = false;
};

Presents simulate(FramePacer& pacer, Display display, const std::function<Micros(int)>& draw, Micros length)
{
    Presents run;
    Micros now = 0;
    for (int frame = 0; now < length; ++frame) {
        now += draw(frame);
        const Micros wait = pacer.waitBeforePresent(now);
        run.waited += wait;
        now = display.swap(now + wait);
        pacer.presented(now);
        run.presents.push_back(now);
    }
    run.paced = pacer.pacing();
    return run;
}

// Presents a second from `from` to the end of the run.
double rateFrom(const Presents& run, Micros from)
{
    const auto first = std::lower_bound(run.presents.begin(), run.presents.end(), from);
    const auto count = run.presents.end() - first;
    if (count < 2)
        return 0;
    return static_cast<double>(count - 1) * second / static_cast<double>(run.presents.back() - *first);
}

// The shortest time between two presents from `from` on.
Micros shortestIntervalFrom(const Presents& run, Micros from)
{
    Micros shortest = second;
    for (size_t i = 1; i < run.presents.size(); ++i)
        if (run.presents[i - 1] >= from)
            shortest = std::min(shortest, run.presents[i] - run.presents[i - 1]);
    return shortest;
}

struct RateCase {
    const char* name;
    int reportedHz;
    Display display;
    std::function<Micros(int)> draw;
    bool paced;
    double lowFps, highFps; // over the last nine of ten seconds
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class FramePacerRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(FramePacerRate, KeepsTheRefreshRateWithoutBursts)
{
    const RateCase& c = GetParam();
    FramePacer pacer(FramePacer::periodFor(c.reportedHz));
    const Presents run = simulate(pacer, c.display, c.draw, 10 * second);
    EXPECT_EQ(run.paced, c.paced);
    const double fps = rateFrom(run, second);
    EXPECT_GE(fps, c.lowFps);
    EXPECT_LE(fps, c.highFps);
    if (run.paced) {
        // Never faster than the display, even right after a long frame.
        EXPECT_GE(shortestIntervalFrom(run, second), pacer.refreshPeriod());
    } else {
        EXPECT_EQ(run.waited, 0) << "a display that waits, or a slow frame, needs no sleep";
    }
}

const Micros p60 = 16666;
INSTANTIATE_TEST_SUITE_P(
    Cases, FramePacerRate,
    ::testing::Values(
        RateCase{"NoWaitFastFrames", 60, {}, [](int) { return Micros{2000}; }, true, 59.9, 60.1},
        RateCase{"NoWaitUnknownRate", 0, {}, [](int) { return Micros{500}; }, true, 59.9, 60.1},
        RateCase{"NoWait144Hz", 144, {}, [](int) { return Micros{2000}; }, true, 143.8, 144.2},
        // Uneven frames below a period each: every one still on time.
        RateCase{"NoWaitUnevenFrames", 60, {}, [](int f) { return Micros{f % 2 ? 15000 : 1000}; }, true, 59.9, 60.1},
        // A 100 ms frame every second: the frames after it are not rushed.
        RateCase{"NoWaitLongFrames", 60, {}, [](int f) { return Micros{f % 60 == 59 ? 100000 : 2000}; }, true, 55, 56},
        // Barely faster than the display: paced all the same.
        RateCase{"NoWaitAt70Fps", 60, {}, [](int) { return Micros{14285}; }, true, 59.9, 60.1},
        // Slower than the display: nothing to pace.
        RateCase{"NoWaitSlowFrames", 60, {}, [](int) { return Micros{25000}; }, false, 39.9, 40.1},
        RateCase{"VsyncFastFrames", 60, {p60, 2, {}}, [](int) { return Micros{2000}; }, false, 59.9, 60.1},
        RateCase{"VsyncTripleBuffered", 60, {p60, 3, {}}, [](int) { return Micros{1000}; }, false, 59.9, 60.1},
        // The display a little slower than it says: vsync alone rules.
        RateCase{"VsyncAt5994Hz", 60, {16683, 2, {}}, [](int) { return Micros{2000}; }, false, 59.8, 60.0},
        RateCase{"Vsync144Hz", 144, {6944, 2, {}}, [](int) { return Micros{1000}; }, false, 143.8, 144.2},
        // Catching up after slow frames: a few swaps return early each time.
        RateCase{"VsyncAfterStalls",
                 60,
                 {p60, 2, {}},
                 [](int f) { return Micros{f % 10 == 9 ? 60000 : 3000}; },
                 false,
                 54,
                 55}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

// Deadlines follow from the first paced present, not from when each wait
// ended: the rate does not drift below the display's.
TEST(FramePacer, PacedPresentsStayOnTheirDeadlines)
{
    FramePacer pacer(FramePacer::periodFor(60));
    const Presents run = simulate(
        pacer, {}, [](int f) { return Micros{1000 + (f * 7919) % 12000}; }, 20 * second);
    ASSERT_TRUE(run.paced);
    const auto firstPaced =
        std::adjacent_find(run.presents.begin(), run.presents.end(), [](Micros a, Micros b) { return b - a >= 16666; });
    ASSERT_NE(firstPaced, run.presents.end());
    const Micros start = *firstPaced;
    for (auto it = firstPaced; it != run.presents.end(); ++it)
        ASSERT_EQ(*it, start + (it - firstPaced) * 16666) << "present " << (it - firstPaced);
}
} // namespace
