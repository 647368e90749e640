// The page's clock. Nothing may wait on the page's only thread: the browser
// would stop drawing and playing while it did.
#include "platform/tick_clock.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace platform {

uint32_t getTickCount() { return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now())); }

int64_t monotonicNs() { return static_cast<int64_t>(std::llround(emscripten_get_now() * 1e6)); }

// Browsers coarsen performance.now() against timing attacks, each its own
// way: the smallest step seen over a few of them.
int64_t monotonicStepNs()
{
    static const int64_t step = [] {
        double smallest = 1e9;
        double last = emscripten_get_now();
        for (int steps = 0, reads = 0; steps < 5 && reads < 1'000'000; ++reads) {
            const double now = emscripten_get_now();
            if (now != last) {
                smallest = std::min(smallest, now - last);
                last = now;
                ++steps;
            }
        }
        return std::max<int64_t>(1, std::llround(smallest * 1e6));
    }();
    return step;
}

// The real clock does not wait here (a wait would spin the page's thread);
// whoever needs time to pass on the page lets frames go by instead.
void ShowClock::sleep(uint32_t ms)
{
    if (isVirtual)
        virtualNow += ms;
}

} // namespace platform
