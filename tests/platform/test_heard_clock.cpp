#include "platform/heard_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using platform::ContextClock;
using platform::ContextClockReading;
using platform::ContextSchedule;
using platform::HeardClock;
using platform::OutputReport;

constexpr int rate = 44100;
constexpr int buffer = 1024;
constexpr int latency = 512;
constexpr int64_t ms = 1'000'000;
constexpr int64_t bufferNs = int64_t{buffer} * 1'000'000'000 / rate; // ~23.2 ms

int64_t framesNs(int64_t frames) { return frames * 1'000'000'000 / rate; }

OutputReport report(int64_t frame, int64_t timeNs) { return OutputReport{frame, timeNs, rate, buffer, latency}; }

// An output that calls back every buffer from `startFrame` at `t0`, as a
// steady device does; `at(t)` is its latest report at time t.
struct SteadyOutput {
    int64_t startFrame;
    int64_t t0;
    OutputReport at(int64_t t) const
    {
        const int64_t n = (t - t0) / bufferNs;
        return report(startFrame + n * buffer, t0 + n * bufferNs);
    }
    // What is heard at t, exactly.
    int64_t heardNs(int64_t t) const { return framesNs(startFrame - latency) + (t - t0); }
};

TEST(HeardClock, FollowsASteadyOutputAtRealSpeedWithoutSteps)
{
    const SteadyOutput out{70 * rate, 5'000 * ms};
    HeardClock clock(framesNs(out.startFrame), out.t0);
    int64_t before = clock.position(out.t0 + 50 * ms, out.at(out.t0 + 50 * ms));
    // Frames every 7 ms for ten seconds: each step is the time between them.
    for (int64_t t = out.t0 + 57 * ms; t < out.t0 + 10'000 * ms; t += 7 * ms) {
        const int64_t pos = clock.position(t, out.at(t));
        ASSERT_NEAR(pos, out.heardNs(t), 1000) << "at " << (t - out.t0) / ms << " ms";
        ASSERT_NEAR(pos - before, 7 * ms, 1000);
        before = pos;
    }
}

TEST(HeardClock, WaitsForTheMusicToStartAndNeverGoesBackwards)
{
    // The first callback's frames are heard only after the latency: until
    // then the position holds at the start.
    const int64_t start = framesNs(10 * rate);
    HeardClock clock(start, 0);
    EXPECT_EQ(clock.position(1 * ms, report(10 * rate, 1 * ms)), start);
    EXPECT_EQ(clock.position(5 * ms, report(10 * rate, 1 * ms)), start);
    EXPECT_NEAR(clock.position(1 * ms + framesNs(latency) + 4 * ms, report(10 * rate, 1 * ms)), start + 4 * ms, 1000);
}

// A late callback says less was heard than the last one promised: the
// position holds instead of going back, then follows again.
TEST(HeardClock, LateCallbackHoldsInsteadOfGoingBack)
{
    HeardClock clock(0, 0);
    const int64_t t1 = 100 * ms;
    const int64_t f1 = 4410;
    clock.position(t1, report(f1, t1));
    // The next buffer is reported 5 ms later than a steady device would.
    const int64_t t2 = t1 + bufferNs + 5 * ms;
    const int64_t promised = clock.position(t2 - 1000, report(f1, t1));
    EXPECT_NEAR(promised, framesNs(f1 - latency) + bufferNs + 5 * ms, 1000);
    EXPECT_EQ(clock.position(t2, report(f1 + buffer, t2)), promised);
    EXPECT_EQ(clock.position(t2 + 4 * ms, report(f1 + buffer, t2)), promised);
    EXPECT_NEAR(clock.position(t2 + 20 * ms, report(f1 + buffer, t2)), framesNs(f1 + buffer - latency) + 20 * ms, 1000);
}

// A sound server may take a second to start a stream after its first
// buffer: the picture waits for it rather than running on without sound;
// one that never starts is given up on after the start limit.
TEST(HeardClock, SlowStartingOutputIsWaitedForLonger)
{
    const int64_t first = 10 * ms;
    HeardClock clock(0, 0);
    const OutputReport only = report(0, first);
    const int64_t handed = framesNs(buffer);
    for (int64_t t = first; t < first + 1'200 * ms; t += 10 * ms)
        ASSERT_LE(clock.position(t, only), handed) << "ran on " << (t - first) / ms << " ms after the first buffer";
    const int64_t resumed = first + 1'200 * ms;
    const SteadyOutput out{buffer, resumed};
    EXPECT_NEAR(clock.position(resumed + 100 * ms, out.at(resumed + 100 * ms)), out.heardNs(resumed + 100 * ms), 1000);

    HeardClock never(0, 0);
    for (int64_t t = first; t < first + HeardClock::startLimitNs + 500 * ms; t += 10 * ms)
        never.position(t, only);
    EXPECT_NEAR(never.position(first + HeardClock::startLimitNs + 500 * ms, only), handed + 500 * ms, 1000);
}

// What the position does while callbacks stop: it runs up to the end of
// what the device was given, holds there until the reports have been quiet
// for the limit, then runs on at real speed from where it held.
TEST(HeardClock, StalledOutputHoldsThenFallsBackOnTheClock)
{
    const int64_t t = 1'000 * ms;
    HeardClock clock(0, t - 5 * ms);
    clock.position(t - 1 * ms, report(rate - buffer, t - bufferNs)); // the output was moving
    const OutputReport last = report(rate, t);
    const int64_t handed = framesNs(rate + buffer);
    struct Case {
        int64_t after; // since the last report
        int64_t expected;
    };
    const Case cases[] = {
        {10 * ms, framesNs(rate - latency) + 10 * ms},
        {framesNs(buffer + latency) - 1 * ms, handed - 1 * ms},
        {100 * ms, handed},
        {HeardClock::quietLimitNs, handed},
        {HeardClock::quietLimitNs + 40 * ms, handed + 40 * ms},
        {2'000 * ms, handed + 2'000 * ms - HeardClock::quietLimitNs},
    };
    for (const Case& c : cases) {
        // Frames drawn every 10 ms on the way there.
        for (int64_t at = t; at < t + c.after; at += 10 * ms)
            clock.position(at, last);
        EXPECT_NEAR(clock.position(t + c.after, last), c.expected, 1000)
            << (c.after / ms) << " ms after the last report";
    }
}

// After a stall, the reports come back behind the picture: it holds until
// the music catches up, then follows the music again.
TEST(HeardClock, ResumedOutputIsWaitedFor)
{
    HeardClock clock(0, 0);
    const int64_t t = 1'000 * ms;
    const int64_t f = rate;
    clock.position(t - bufferNs, report(f - buffer, t - bufferNs));
    for (int64_t at = t; at < t + 2'000 * ms; at += 10 * ms)
        clock.position(at, report(f, t));
    const int64_t ranOn = clock.position(t + 2'000 * ms, report(f, t));
    const int64_t resumed = t + 2'000 * ms + 1 * ms;
    // The output takes up where it stopped.
    const int64_t heardThen = framesNs(f + buffer - latency);
    ASSERT_GT(ranOn, heardThen + 1'000 * ms);
    SteadyOutput out{f + buffer, resumed};
    for (int64_t dt = 0; dt < ranOn - heardThen - 10 * ms; dt += 50 * ms)
        EXPECT_EQ(clock.position(resumed + dt, out.at(resumed + dt)), ranOn) << dt / ms;
    const int64_t later = resumed + (ranOn - heardThen) + 500 * ms;
    EXPECT_NEAR(clock.position(later, out.at(later)), out.heardNs(later), 1000);
}

// The whole process was stopped (SIGSTOP, a machine stall): when it runs
// again, the report it finds is old, but the audio thread did not run
// either; the position must not leap by the time the process was away.
TEST(HeardClock, ProcessStoppedDoesNotLeapAhead)
{
    const SteadyOutput before{0, 0};
    HeardClock clock(0, 0);
    const int64_t stopAt = 3'000 * ms;
    for (int64_t t = 0; t < stopAt; t += 10 * ms)
        clock.position(t, before.at(t));
    const int64_t posAtStop = clock.position(stopAt, before.at(stopAt));
    const int64_t wake = stopAt + 300 * ms;
    const int64_t atWake = clock.position(wake, before.at(stopAt));
    EXPECT_LE(atWake, posAtStop + framesNs(buffer + latency)) << "leapt ahead by the stop";
    // The audio thread reports again where it stopped; the position follows it.
    const SteadyOutput after{before.at(stopAt).frame + buffer, wake + 2 * ms};
    const int64_t later = wake + 500 * ms;
    EXPECT_NEAR(clock.position(later, after.at(later)), after.heardNs(later), framesNs(buffer + latency));
    EXPECT_LT(clock.position(later, after.at(later)), before.heardNs(later) - 250 * ms)
        << "the stop was not waited out";
}

TEST(HeardClock, WithoutOutputRunsOnTheClockFromTheStart)
{
    HeardClock clock(80'000 * ms, 7 * ms);
    const OutputReport none{};
    EXPECT_EQ(clock.position(7 * ms, none), 80'000 * ms);
    EXPECT_EQ(clock.position(1'007 * ms, none), 81'000 * ms);
    EXPECT_EQ(clock.position(6'007 * ms, none), 86'000 * ms);
}

// Callbacks come early and late by up to 5 ms: the position never goes
// back and stays within the jitter of what is heard.
TEST(HeardClock, JitteryCallbacksStayNearTheMusicAndMonotonic)
{
    std::mt19937 random(9);
    std::uniform_int_distribution<int64_t> jitter(-5 * ms, 5 * ms);
    HeardClock clock(0, 0);
    int64_t last = 0;
    OutputReport latest{};
    int64_t nextCallback = 0;
    int64_t n = 0;
    for (int64_t t = 0; t < 20'000 * ms; t += 3 * ms) {
        while (nextCallback <= t) {
            latest = report(n * buffer, nextCallback);
            ++n;
            nextCallback = n * bufferNs + jitter(random);
        }
        const int64_t pos = clock.position(t, latest);
        ASSERT_GE(pos, last);
        if (t > 100 * ms) {
            ASSERT_NEAR(pos, framesNs(-latency) + t, 6 * ms) << t / ms;
        }
        last = pos;
    }
}

// A browser's audio context that starts running at `runsAtMs` (performance
// time) and renders a callback of `callbackMs` at a time; context time c is
// rendered at runsAtMs + c, a callback ahead, and heard `latencyS` after it
// is rendered (a quarter of that the context's own, the rest the output's). Its output timestamp is that of the
// latest callback, or of a moment `stampAheadMs` after it; or, as Firefox's,
// the rendered time less the output latency, dated that much before the
// callback and at each reading (it moves its clock only at callbacks, every
// `callbackMs`); or, as WebKitGTK's, the rendered time less the context's own
// latency, dated at the reading plus that context time. While the page's thread is busy (from `busyFromMs`, for
// `busyMs`), its clock stays as it was handed over when that began.
struct BrowserContext {
    enum class Stamp { none, callback, leavesOutLatency, nowPlusContextTime };
    double runsAtMs;
    double latencyS;
    Stamp stamp = Stamp::callback;
    double stampAheadMs = 0;
    double busyFromMs = 0;
    double busyMs = 0;
    double callbackMs = 10;

    double heardAt(double ms) const { return (ms - runsAtMs) / 1000 - latencyS; }
    ContextClockReading at(double nowMs) const
    {
        ContextClockReading r;
        r.nowMs = nowMs;
        const double handed = nowMs >= busyFromMs && nowMs <= busyFromMs + busyMs ? busyFromMs : nowMs;
        if (handed < runsAtMs)
            return r;
        const double callback = runsAtMs + std::floor((handed - runsAtMs) / callbackMs) * callbackMs;
        r.currentTime = (callback + callbackMs - runsAtMs) / 1000;
        r.latency = latencyS + callbackMs / 1000; // a callback's buffer and what follows it
        r.outputLatency = latencyS * 0.75;
        if (stamp == Stamp::callback && heardAt(callback + stampAheadMs) > 0) {
            r.outputContextTime = heardAt(callback + stampAheadMs);
            r.outputPerformanceTime = callback + stampAheadMs;
        } else if (stamp == Stamp::leavesOutLatency && heardAt(callback) > 0) {
            r.currentTime = heardAt(callback) + latencyS;
            r.outputLatency = latencyS;
            r.outputContextTime = r.currentTime - r.outputLatency;
            r.outputPerformanceTime = nowMs - latencyS * 1000;
        } else if (stamp == Stamp::nowPlusContextTime) {
            // WebKitGTK: its latency is its callback's alone, its output said to take none.
            r.latency = callbackMs / 1000;
            r.outputLatency = 0;
            r.outputContextTime = r.currentTime - latencyS * 0.25;
            r.outputPerformanceTime = nowMs + r.outputContextTime * 1000;
        }
        return r;
    }
};

// The music scheduled at context time 0.1 s from 70 s of the stream: show
// time for frames seen a display frame after each reading, every 16.7 ms,
// holds at 70 s until that is heard, then is the music heard at that moment
// and moves on steadily.
TEST(ContextClock, ShowTimeIsTheMusicHeardWhenTheFrameIsSeen)
{
    struct Case {
        const char* name;
        BrowserContext context;
        double toleranceMs;
    };
    using Stamp = BrowserContext::Stamp;
    const Case cases[] = {
        {"output timestamps", {150, 0.04}, 0.1},
        {"timestamps of a moment to come", {150, 0.04, Stamp::callback, 30}, 0.1},
        {"a long output latency", {400, 0.39}, 0.1},
        // Dated when first read, up to a reading after the callback.
        {"timestamps that leave the output latency out", {150, 0.03, Stamp::leavesOutLatency, 0, 0, 0, 20}, 17},
        {"a clock handed over 200 ms late", {150, 0.03, Stamp::leavesOutLatency, 0, 1500, 200, 20}, 17},
        // Not believed: from the rendered time, as without timestamps.
        // Its output as long as the page assumes for one said to take none.
        {"timestamps dated at now plus the context time",
         {150, ContextClock::unknownOutputLatencyS, Stamp::nowPlusContextTime},
         17},
        // From the rendered time, which moves a callback at a time, dated
        // when first read.
        {"no output timestamps", {150, 0.04, Stamp::none}, 17},
        {"no output timestamps, a long callback", {150, 0.1, Stamp::none, 0, 0, 0, 100}, 17},
    };
    const ContextSchedule schedule{0.1, 70 * rate, rate, 20};
    const int64_t startNs = framesNs(schedule.startFrame);
    for (const Case& c : cases) {
        HeardClock clock(startNs, 20 * ms);
        ContextClock context(schedule);
        int64_t last = 0;
        for (double now = 20; now < 3000; now += 1000.0 / 60) {
            const double seenMs = now + 1000.0 / 60;
            const int64_t pos = clock.position(std::llround(seenMs * 1e6), context.report(c.context.at(now)));
            const double heard = c.context.heardAt(seenMs) - schedule.startTime;
            ASSERT_GE(pos, last) << c.name;
            // Steadily, a frame's time a frame: no holding and leaping.
            if (heard > 0.1 && last > startNs) {
                ASSERT_NEAR(pos - last, 1e9 / 60, c.toleranceMs * ms) << c.name << " at " << now;
            }
            last = pos;
            if (heard < -c.toleranceMs / 1000) {
                ASSERT_EQ(pos, startNs) << c.name << ": ran before the music was heard, at " << now << " ms";
            } else if (heard > c.toleranceMs / 1000) {
                ASSERT_NEAR(pos, startNs + std::llround(heard * 1e9), c.toleranceMs * ms) << c.name << " at " << now;
            }
        }
    }
}

// Readings taken from the browsers here, one after another (ms and s): at
// each, the music heard now is the output timestamp's (`S`: its context
// time plus the time since its date) or, where the timestamp is not to be
// trusted, the rendered time less the latency (`F`).
TEST(ContextClock, OutputTimestampIsUsedOnlyWhileSane)
{
    struct Reading {
        double nowMs, currentTime, contextTime, performanceTime;
        char use;
    };
    struct Case {
        const char* name;
        double latency, outputLatency;
        std::vector<Reading> readings;
    };
    // Chromium 156 headless: callbacks of 186 ms.
    constexpr double chromiumLatency = 0.18576 + 0.56;
    const Case cases[] = {
        {"Chromium: steady stamps, some dated a little ahead",
         chromiumLatency,
         0.56,
         {{1946.1, 1.8576, 1.12033, 1950.3, 'S'},
          {2146.2, 2.04336, 1.30548, 2135.4, 'S'},
          {2329.5, 2.22912, 1.49165, 2321.5, 'S'}}},
        {"Chromium's first callbacks: the stamp stands still for two, then moves, and is trusted after a second",
         chromiumLatency,
         0.56,
         {{465.3, 0.37152, 0.00384, 462.1, 'S'},
          {652.8, 0.55728, 0.0061, 650.3, 'S'},
          {846.2, 0.74304, 0.00572, 835.6, 'F'},
          {1036.6, 0.9288, 0.19199, 1021.9, 'F'},
          {1762.7, 1.67184, 0.93432, 1764.2, 'F'},
          {1946.1, 1.8576, 1.12033, 1950.3, 'S'}}},
        {"a stamp that stops moving: trusted for a second, again after it moves for a second",
         chromiumLatency,
         0.56,
         {{4546.6, 4.45823, 3.72122, 4551.3, 'S'},
          {4746.2, 4.64399, 3.90625, 4736.1, 'S'},
          {4929.3, 4.82975, 3.90625, 4736.1, 'S'},
          {5662.6, 5.57279, 3.90625, 4736.1, 'S'},
          {5846.0, 5.75855, 3.90625, 4736.1, 'F'},
          {6029.4, 5.94431, 5.20015, 6030.0, 'F'},
          {6946.0, 6.87311, 6.11615, 6946.0, 'S'}}},
        {"WebKitGTK: dated at now plus the context time, its output latency said to be 0",
         0.0029,
         0,
         {{8913, 5.1229, 5.12, 14001, 'F'}, {11922, 8.1729, 8.17, 20088, 'F'}}},
        {"Safari before 18.4: no output timestamp, no output latency", 0.0029, -1, {{1000, 0.5, 0, 0, 'F'}}},
        {"Firefox before its clock runs: zeros", 0.0178, 0.0178, {{1000, 0.5, 0, 0, 'F'}}},
        {"Firefox: the rendered time less the output latency, dated that much before now",
         0.0178,
         0.0178,
         {{5062, 3.1376, 3.1198, 5044.1995, 'S'}}},
        {"a context time that barely moves, dated afresh: trusted until it is 250 ms behind",
         0.05,
         0.04,
         {{1000, 1.0, 0.700, 990, 'S'},
          {1100, 1.1, 0.701, 1090, 'S'},
          {1200, 1.2, 0.702, 1190, 'S'},
          {1300, 1.3, 0.703, 1290, 'F'},
          {1400, 1.4, 0.704, 1390, 'F'},
          {2500, 2.5, 0.715, 2490, 'F'}}},
    };
    for (const Case& c : cases) {
        ContextClock context({0, 0, rate, 0});
        for (const Reading& r : c.readings) {
            const OutputReport out =
                context.report({r.nowMs, r.currentTime, r.contextTime, r.performanceTime, c.latency, c.outputLatency});
            const double heard = static_cast<double>(out.frame) / rate + (r.nowMs - out.timeNs / 1e6) / 1000;
            double stampMs = r.performanceTime;
            if (std::abs(r.currentTime - c.outputLatency - r.contextTime) < 1e-6)
                stampMs += c.outputLatency * 1000; // dated at the reading, as said above
            // Said to be 0, the output latency is not known and is assumed.
            const double unknown = c.outputLatency == 0 ? ContextClock::unknownOutputLatencyS : 0;
            const double expected =
                r.use == 'S' ? r.contextTime + (r.nowMs - stampMs) / 1000 : r.currentTime - c.latency - unknown;
            EXPECT_NEAR(heard, expected, 1e-4) << c.name << ", at " << r.nowMs << " ms: " << r.use;
        }
    }
}

// A context that never runs (a browser without a sound server leaves it
// suspended): the picture waits as long as for a slow sound server, then
// runs on the clock.
TEST(ContextClock, ContextThatNeverRunsIsGivenUpOn)
{
    ContextClock context({0.1, 0, rate, 500});
    HeardClock clock(0, 500 * ms);
    const BrowserContext never{1e12, 0.04};
    for (int64_t t = 500 * ms; t < 500 * ms + HeardClock::startLimitNs; t += 10 * ms)
        ASSERT_EQ(clock.position(t, context.report(never.at(t / 1e6))), 0) << t / ms;
    const int64_t later = 500 * ms + HeardClock::startLimitNs + 1'000 * ms;
    for (int64_t t = 500 * ms + HeardClock::startLimitNs; t < later; t += 10 * ms)
        clock.position(t, context.report(never.at(t / 1e6)));
    EXPECT_NEAR(clock.position(later, context.report(never.at(later / 1e6))), 1'000 * ms - 100 * ms, 1 * ms);
}

} // namespace
