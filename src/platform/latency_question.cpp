#include "platform/latency_question.h"

namespace platform {

void LatencyQuestion::answered(double nowMs, double outputLatency)
{
    if (outputLatency > 0.0)
        known = outputLatency;
    else if (known <= 0.0)
        askFromMs = nowMs + retryMs;
}

} // namespace platform
