#include "window/frame_pacer.h"

FramePacer::Micros FramePacer::periodFor(int refreshHz)
{
    // Some drivers report nonsense such as 1 Hz; none reports above 1000.
    if (refreshHz < 24 || refreshHz > 1000)
        refreshHz = 60;
    return 1000000 / refreshHz;
}

FramePacer::Micros FramePacer::waitBeforePresent(Micros now)
{
    if (!byClock)
        return 0;
    if (!started) {
        started = true;
        deadline = now;
    }
    Micros wait = 0;
    if (now < deadline)
        wait = deadline - now;
    else if (now - deadline >= period)
        deadline = now; // a whole period late: start afresh, no burst to catch up
    // From the deadline, not from now: oversleeping does not add up.
    deadline += period;
    return wait;
}

void FramePacer::presented(Micros now)
{
    if (byClock)
        return;
    recent[next] = now;
    next = (next + 1) % recent.size();
    if (seen < recent.size())
        ++seen;
    if (seen < recent.size())
        return;
    // The slot written next holds the present `measured` presents ago.
    const Micros span = now - recent[next];
    byClock = span * 10 < Micros{measured} * period * 9;
}
