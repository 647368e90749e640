// When a page may ask its audio context for the output latency. Firefox
// answers it (and the output timestamp, which reads it) with a call to its
// sound server made under a lock its audio thread needs, and keeps the
// answer once it is not 0; asked while the stream starts, that call can wait
// for ever and the page hangs (seen about once in five busy starts here).
// So the latency is asked only once the music has run for settleMs, then at
// most every retryMs until a figure other than 0 comes, and then each frame.
// Times in ms on one clock (performance.now()); pure, for tests.
#pragma once

namespace platform {

class LatencyQuestion {
public:
    static constexpr double settleMs = 1000;
    static constexpr double retryMs = 1000;

    // The music was started (or resumed) at `startMs`.
    explicit LatencyQuestion(double startMs) : askFromMs(startMs + settleMs) {}

    bool mayAsk(double nowMs) const { return known > 0.0 || nowMs >= askFromMs; }
    // The answer to a question asked at `nowMs`, in seconds.
    void answered(double nowMs, double outputLatency);
    // The last answer other than 0, or 0 (not known) before there is one.
    double latency() const { return known; }

private:
    double askFromMs;
    double known = 0;
};

} // namespace platform
