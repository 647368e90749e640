// The page's clock. Nothing may wait on the page's only thread: the browser
// would stop drawing and playing while it did.
#include "platform/tick_clock.h"

#include <emscripten.h>

#include <cmath>

namespace platform {

uint32_t getTickCount() { return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now())); }

int64_t monotonicNs() { return static_cast<int64_t>(std::llround(emscripten_get_now() * 1e6)); }

// The real clock does not wait here (a wait would spin the page's thread);
// whoever needs time to pass on the page lets frames go by instead.
void ShowClock::sleep(uint32_t ms)
{
    if (isVirtual)
        virtualNow += ms;
}

} // namespace platform
