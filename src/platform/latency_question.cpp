/*
 * Keeps each answer; until a nonzero latency comes, the next question waits retryMs.
 */
#include "platform/latency_question.h"

namespace platform {

void LatencyQuestion::answered(double nowMs, const LatencyAnswer& given)
{
    answer = given;
    known = known || given.outputLatency > 0.0;
    if (!known)
        askFromMs = nowMs + retryMs;
}

} // namespace platform
