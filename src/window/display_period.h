// The display's refresh period, estimated from the times a host starts its
// animation frames (a browser's requestAnimationFrame times), and the moment
// each frame is seen: a frame drawn in one animation frame is shown from the
// next refresh on. Fed with times; reads no clock.
#pragma once
#include <array>
#include <cstddef>

class DisplayPeriod {
public:
    // An animation frame that started at `startedMs` runs at `nowMs`: when
    // what it draws is seen. That is the next refresh; one that runs over a
    // period late (the page's thread was busy when it was due) is seen at
    // the first refresh after now; and a frame whose refresh went to the
    // frame before it is seen at the refresh after.
    double frameSeenAt(double startedMs, double nowMs);
    // The period in milliseconds: 1000/60 until enough frames were seen.
    double ms() const { return estimate; }

private:
    void frameStarted(double ms);

    // A low quantile of the recent intervals: frames that took longer than a
    // refresh (a busy page, a hidden tab) leave it alone, as long as a
    // quarter of the recent frames came at the display's pace.
    static constexpr std::size_t intervals = 32;
    static constexpr double shortest = 1000.0 / 360; // no display refreshes faster
    static constexpr double longest = 1000.0 / 20;

    std::array<double, intervals> recent{};
    std::size_t seen = 0;
    double last = 0;
    bool started = false;
    double estimate = 1000.0 / 60;
    double lastSeen = 0;
};
