// When a page may ask its audio context for the output latency and
// timestamp. Firefox answers either with a call to its sound server made
// under its audio graph's lock, and keeps the latency once it is not 0; a
// call made while the stream is being started waits behind that start, which
// waits on the graph: the page hangs for good (about one busy start in five
// here). So where the browser is Gecko the context is asked only once the
// music has run for settleMs, then at most every retryMs until a latency
// other than 0 comes, and then each frame. Between questions the last answer
// stands in (a timestamp stays good to extrapolate from). Other browsers are
// asked each frame: their clock keeps one source from the start (headless
// Chromium's timestamp is 650 ms behind its rendered time, and the rendered
// time less the latencies is no stand-in for it). Times in ms on
// performance.now()'s clock; pure, for tests.
#pragma once

namespace platform {

// What the context said: its output latency (s; 0 where it says 0, -1
// where it has none) and its output timestamp (0, 0 where none was given).
struct LatencyAnswer {
    double outputLatency = 0;
    double stampContextTime = 0;
    double stampMs = 0;
};

class LatencyQuestion {
public:
    // A starved machine took over a second to start Firefox's stream.
    static constexpr double settleMs = 3000;
    // Well within the age at which ContextClock drops a timestamp.
    static constexpr double retryMs = 500;

    // The music was started (or resumed) at `startMs`; `asksServer`: the
    // browser asks its sound server for the latency (Gecko).
    LatencyQuestion(double startMs, bool asksServer)
        : askFromMs(asksServer ? startMs + settleMs : startMs), known(!asksServer)
    {
    }

    bool mayAsk(double nowMs) const { return known || nowMs >= askFromMs; }
    // The answer to a question asked at `nowMs`.
    void answered(double nowMs, const LatencyAnswer& answer);
    // The last answer; before the first, a latency of 0 (not known) and no
    // timestamp.
    const LatencyAnswer& last() const { return answer; }

private:
    double askFromMs;
    bool known; // a latency other than 0 came, or the browser is asked every frame
    LatencyAnswer answer;
};

} // namespace platform
