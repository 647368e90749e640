// Whether a browser's audio context stopped by itself after it had played:
// suspended or "interrupted" by the system (a call, a locked screen, the
// page sent to the background), closed, or its clock standing still while
// it says it runs (WebKit has been seen to do that). Pure: fed the
// context's time and the moment of each reading, so it can be tested
// without a browser.
#pragma once
#include <cstdint>

namespace platform {

class ContextWatch {
public:
    // A clock that stands still longer than this while running counts as stopped.
    static constexpr int64_t frozenLimitNs = 1'000'000'000;

    // Watching from the music's start at `nowNs`.
    explicit ContextWatch(int64_t nowNs) : movedAt(nowNs) {}

    // One reading: the context's time in seconds, 0 while it does not run,
    // at `nowNs` (any monotonic clock). True while the context, having
    // moved its clock since the start, does not run or its clock has stood
    // still for over frozenLimitNs. A context that has not run since the
    // start (a slow sound server, a gesture not honoured) is not watched:
    // there is nothing yet to have stopped.
    bool stopped(double contextTime, int64_t nowNs);
    // The last reading found it running with its clock frozen: resuming it
    // is no use, a new context is needed.
    bool frozen() const { return frozenNow; }

private:
    double last = -1; // the context time of the last reading
    int64_t movedAt;  // when it last changed
    bool ran = false; // it moved while running since the start
    bool frozenNow = false;
};

} // namespace platform
