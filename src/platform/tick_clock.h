// The machine's millisecond tick counter and the show clock built on it.
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since system start, truncated to 32 bits (wraps after ~49.7
// days). Any thread.
uint32_t getTickCount();
// The same counter in nanoseconds, not truncated. Any thread.
int64_t monotonicNs();
// The smallest step monotonicNs() moves by, in nanoseconds: a few on Linux;
// a browser may give a page whole milliseconds. Any thread.
int64_t monotonicStepNs();

// The one clock a show runs on, passed by value or reference to whatever
// reads it: the real tick counter for a live show, or a virtual counter that
// stands still until moved, so an offline run sees the same values a live
// run would at a fixed frame rate. Main thread only.
class ShowClock {
public:
    static ShowClock real() { return ShowClock(false, 0); }
    // A virtual counter standing at `nowMs` (as if the machine had been up
    // that long).
    static ShowClock virtualAt(uint32_t nowMs) { return ShowClock(true, nowMs); }

    // Milliseconds, like getTickCount().
    uint32_t ticks() const { return isVirtual ? virtualNow : getTickCount(); }
    bool virtualTime() const { return isVirtual; }
    // Virtual only: the counter now stands at `nowMs`.
    void setTicks(uint32_t nowMs) { virtualNow = nowMs; }
    // Lets `ms` pass: waits on the real clock, moves the virtual one on.
    void sleep(uint32_t ms);

private:
    ShowClock(bool virtualClock, uint32_t nowMs) : isVirtual(virtualClock), virtualNow(nowMs) {}
    bool isVirtual;
    uint32_t virtualNow;
};

} // namespace platform
