/*
 * Estimates the refresh period and places frames on refreshes: frameSeenAt passes each start time
 * to frameStarted, which keeps recent intervals in a 32-slot ring and, from the eighth on, takes
 * their lower quartile, clamped to 1000/360 to 1000/20 ms.
 */
#include "window/display_period.h"

#include <algorithm>
#include <cmath>

void DisplayPeriod::frameStarted(double ms)
{
    const double interval = ms - last;
    const bool first = !started;
    started = true;
    last = ms;
    // Two frames at (almost) the same time belong to one refresh.
    if (first || interval < shortest / 2)
        return;
    recent[seen % intervals] = interval;
    ++seen;
    if (seen < intervals / 4)
        return;
    const std::size_t count = std::min(seen, intervals);
    std::array<double, intervals> sorted = recent;
    std::nth_element(sorted.begin(), sorted.begin() + count / 4, sorted.begin() + count);
    estimate = std::clamp(sorted[count / 4], shortest, longest);
}

double DisplayPeriod::frameSeenAt(double startedMs, double nowMs)
{
    const bool first = !started;
    frameStarted(startedMs);
    const double late = std::max(0.0, nowMs - startedMs);
    // For example, with a 16.67 ms period, a start at 100 and now at 120: 20 ms late gives 100 + 2
    // × 16.67 = 133.33.
    double at = startedMs + estimate * (std::floor(late / estimate) + 1);
    while (!first && at < lastSeen + estimate / 2)
        at += estimate;
    lastSeen = at;
    return at;
}
