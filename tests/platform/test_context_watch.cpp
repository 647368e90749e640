#include "platform/context_watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using platform::ContextWatch;

constexpr double reading = 1.0 / 60; // s between readings: one a frame

// A context whose clock moves in steps of `step` seconds (its render
// quantum or callback) while it runs: its time at `t` s after the start.
double steps(double t, double step, double from = 0) { return std::floor((t - from) / step) * step + 0.001; }

// Readings for six seconds from the music's start: the watch must say
// stopped exactly within [stopFrom, stopTo) (give or take one reading),
// and frozen there as `frozen` says.
TEST(ContextWatch, SaysStoppedOnlyWhenTheSoundWasTakenAwayAfterItPlayed)
{
    struct Case {
        const char* name;
        std::function<double(double)> contextTime; // 0 while it does not run
        double stopFrom = -1, stopTo = -1;         // none by default
        bool frozen = false;
    };
    const double limit = ContextWatch::frozenLimitNs / 1e9;
    const Case cases[] = {
        {"a steady clock", [](double t) { return steps(t, 0.01); }},
        // Firefox moves its clock now and then; a starved audio thread late.
        {"a clock that moves every 0.3 s", [](double t) { return steps(t, 0.3); }},
        {"a slow sound server: not running for 3 s", [](double t) { return t < 3 ? 0 : steps(t, 0.01, 3); }},
        {"never moving from the start", [](double) { return 0.5; }},
        {"suspended by the system at 2 s", [](double t) { return t < 2 ? steps(t, 0.01) : 0; }, 2, 6},
        {"suspended at 2 s, running by itself again at 4 s",
         [](double t) { return t < 2 || t >= 4 ? steps(std::min(t, 2.0) + std::max(0.0, t - 4), 0.01) : 0; }, 2, 4},
        {"frozen while running at 2 s", [](double t) { return steps(std::min(t, 2.0), 0.01); }, 2 + limit, 6, true},
        {"frozen for 0.8 s, then moving on", [](double t) { return steps(t < 2     ? t
                                                                         : t < 2.8 ? 2
                                                                                   : t - 0.8,
                                                                         0.01); }},
    };
    for (const Case& c : cases) {
        ContextWatch watch(0);
        for (double t = 0; t < 6; t += reading) {
            const bool stopped = watch.stopped(c.contextTime(t), std::llround(t * 1e9));
            if (std::abs(t - c.stopFrom) < reading * 1.5 || std::abs(t - c.stopTo) < reading * 1.5)
                continue; // at an edge
            const bool expected = t > c.stopFrom && t < c.stopTo;
            ASSERT_EQ(stopped, expected) << c.name << " at " << t << " s";
            if (expected) {
                ASSERT_EQ(watch.frozen(), c.frozen) << c.name << " at " << t << " s";
            }
        }
    }
}

} // namespace
