/*
 * Tracks an audio context's clock readings, remembering whether it ever advanced and when it last
 * changed.
 */
#include "platform/context_watch.h"

namespace platform {

bool ContextWatch::stopped(double contextTime, int64_t nowNs)
{
    if (contextTime != last) {
        if (last > 0.0 && contextTime > last)
            ran = true;
        last = contextTime;
        movedAt = nowNs;
    }
    frozenNow = contextTime > 0.0 && nowNs - movedAt > frozenLimitNs;
    return ran && (contextTime <= 0.0 || frozenNow);
}

} // namespace platform
