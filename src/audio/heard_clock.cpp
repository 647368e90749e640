#include "audio/heard_clock.h"

#include <algorithm>

namespace audio {
namespace {
int64_t framesToNs(int64_t frames, int rate) { return frames * 1'000'000'000 / rate; }
} // namespace

HeardClock::HeardClock(int64_t startNs, int64_t nowNs)
    : startPos(startNs), startTime(nowNs), lastCall(nowNs), watchFrom(nowNs), out(startNs)
{
}

int64_t HeardClock::position(int64_t nowNs, const OutputReport& latest)
{
    // A long gap between our own calls means this process did not run (it
    // was stopped, or the machine stalled): the audio thread did not run
    // either, so it gets a fresh quiet limit, once per report.
    if (nowNs - lastCall > quietLimitNs && latest.timeNs != graceFor) {
        watchFrom = nowNs;
        graceFor = latest.timeNs;
    }
    lastCall = nowNs;
    if (latest.rate > 0 && firstFrame < 0)
        firstFrame = latest.frame;
    moving = moving || (latest.rate > 0 && latest.frame > firstFrame);
    const int64_t candidate = latest.rate > 0 ? followed(nowNs, latest) : startPos + (nowNs - startTime);
    out = std::max(out, candidate);
    return out;
}

// The frame heard now, capped at the end of what was handed over; once the
// reports have been quiet too long, the system clock moves it on from where
// it stood at that moment.
int64_t HeardClock::followed(int64_t nowNs, const OutputReport& latest)
{
    const int64_t quiet = nowNs - std::max(latest.timeNs, watchFrom);
    const int64_t beyond = std::max<int64_t>(0, quiet - (moving ? quietLimitNs : startLimitNs));
    const int64_t sinceReport = std::max<int64_t>(0, nowNs - beyond - latest.timeNs);
    const int64_t heard = framesToNs(latest.frame - latest.latencyFrames, latest.rate) + sinceReport;
    const int64_t handed = framesToNs(latest.frame + latest.bufferFrames, latest.rate);
    return std::min(heard, handed) + beyond;
}

} // namespace audio
