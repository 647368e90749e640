#include "platform/heard_clock.h"

#include <algorithm>
#include <cmath>

namespace platform {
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

} // namespace platform

namespace platform {
namespace {
// The cap on what was handed leaves room for a frame drawn for a moment a
// display frame or two after the reading, and for a clock the browser
// hands over late (Firefox does it through the page's thread: after a
// 200 ms task the reading is 200 ms old, though the music played on).
constexpr double handedSlackSeconds = 0.5;

int64_t msToNs(double ms) { return std::llround(ms * 1e6); }
} // namespace

bool ContextClock::trusted(const ContextClockReading& r, double contextTime, double stampMs)
{
    const bool sane =
        stampMs <= r.nowMs + aheadSlackMs && stampMs >= r.nowMs - maxAgeMs && contextTime <= r.currentTime + 1e-6;
    if (!sane) {
        anchored = false;
        failed = true;
        trustedFromMs = r.nowMs + probationMs;
        return false;
    }
    const double drift = (contextTime - anchorContext) * 1000.0 - (stampMs - anchorMs);
    const bool steady = anchored && std::abs(drift) <= driftLimitMs;
    if (anchored && !steady) {
        failed = true;
        trustedFromMs = stampMs + probationMs;
    }
    if (!steady || stampMs - anchorMs >= anchorSpanMs) {
        anchored = true;
        anchorContext = contextTime;
        anchorMs = stampMs;
    }
    // Until one fails, a sane timestamp is trusted from its first reading.
    return !failed || (steady && stampMs >= trustedFromMs);
}

OutputReport ContextClock::report(const ContextClockReading& r)
{
    const ContextSchedule& s = schedule;
    OutputReport out;
    out.rate = s.rate;
    const auto frameAt = [&](double contextTime) {
        return s.startFrame + std::llround((contextTime - s.startTime) * s.rate);
    };
    if (r.currentTime <= 0.0) {
        out.frame = frameAt(0.0);
        out.timeNs = msToNs(s.scheduledMs);
        return out;
    }
    double heard = r.currentTime - r.latency - (r.outputLatency == 0.0 ? unknownOutputLatencyS : 0.0);
    double atMs = r.nowMs;
    if (r.outputPerformanceTime > 0.0 && r.outputContextTime > 0.0) {
        double stampMs = r.outputPerformanceTime;
        if (r.outputLatency > 0.0 && std::abs(r.currentTime - r.outputLatency - r.outputContextTime) < 1e-6)
            stampMs += r.outputLatency * 1000.0;
        if (trusted(r, r.outputContextTime, stampMs)) {
            // A timestamp for a moment still to come is taken back to now.
            const double ahead = std::max(0.0, stampMs - r.nowMs);
            heard = r.outputContextTime - ahead / 1000.0;
            atMs = stampMs - ahead;
        }
    }
    if (heard == lastHeard)
        atMs = std::min(atMs, lastAtMs);
    lastHeard = heard;
    lastAtMs = atMs;
    out.frame = frameAt(heard);
    out.timeNs = msToNs(atMs);
    const double handed = std::max(0.0, r.currentTime - heard) + handedSlackSeconds;
    out.bufferFrames = static_cast<int>(std::lround(handed * s.rate));
    return out;
}

} // namespace platform
