// Where the music is as heard, from what the audio thread reports, moving
// at real speed between its callbacks. Pure: fed reports and times, so it
// can be tested without a device.
#pragma once
#include <cstdint>

namespace platform {

// The latest callback of the audio output, as the audio thread reported it.
struct OutputReport {
    int64_t frame = 0;     // stream frame at the start of the buffer it filled
    int64_t timeNs = 0;    // monotonic time of that callback
    int rate = 0;          // stream frames per second; 0 while nothing was reported
    int bufferFrames = 0;  // frames per callback
    int latencyFrames = 0; // from the start of a callback until its first frame is heard
};

// Music position in nanoseconds of the stream, never going backwards.
// While the output reports progress, the position is the frame heard:
// the latest report's frame minus the latency, plus the time since it, but
// never beyond the end of what was handed to the device (so a stalled
// output stops the picture). When there is no output, or nothing new was
// reported for quietLimitNs (startLimitNs before the output has moved at
// all: a sound server may take a second to start a stream), it runs on at
// real speed, and when reports come
// back behind it, it holds until the music catches up: a held picture is
// back in step as soon as the sound is, where a slowed one would stay off
// for longer.
class HeardClock {
public:
    static constexpr int64_t quietLimitNs = 250'000'000;
    static constexpr int64_t startLimitNs = 2'000'000'000;

    // The music starts at `startNs` of the stream at time `nowNs`.
    HeardClock(int64_t startNs, int64_t nowNs);

    int64_t position(int64_t nowNs, const OutputReport& latest);

private:
    int64_t followed(int64_t nowNs, const OutputReport& latest);

    int64_t startPos;
    int64_t startTime;
    int64_t lastCall;
    int64_t watchFrom;       // quiet time counts from here at the earliest
    int64_t graceFor = -1;   // the report that already had its grace
    int64_t firstFrame = -1; // of the first report
    bool moving = false;     // a report has come beyond the first
    int64_t out;
};

// What a browser's audio context tells about its clock at one reading.
struct ContextClockReading {
    double nowMs = 0;                 // performance time of the reading
    double currentTime = 0;           // s of context time rendered; 0 while the context has not run
    double outputContextTime = 0;     // s: getOutputTimestamp(), the context time heard at...
    double outputPerformanceTime = 0; // ...this performance time (ms); 0 where not given or not yet valid
    double latency = 0;               // s after rendering: baseLatency + outputLatency, where given
    double outputLatency = -1;        // s: outputLatency alone; 0 where the browser says 0, -1 where it has none
};

// Music scheduled on a context: stream frame `startFrame` plays at context
// time `startTime`, `rate` frames a second; scheduled at performance time
// `scheduledMs`.
struct ContextSchedule {
    double startTime = 0;
    int64_t startFrame = 0;
    int rate = 0;
    double scheduledMs = 0;
};

// A browser's audio context read once a frame, as reports for HeardClock:
// the stream frame heard at the output timestamp's moment, or, without a
// timestamp it can trust, at the reading (rendered time minus the latency,
// see unknownOutputLatencyS).
// A timestamp is trusted while it is sane: dated no later than the reading
// (within aheadSlackMs, taken back to the reading) and no more than
// maxAgeMs before it, for a context time not past the rendered time, and
// moving at the real rate: since an anchor reading, its context time has
// moved as far as its date, within driftLimitMs (browsers move it a
// callback at a time). WebKitGTK dates its stamp at now plus the context
// time: ahead, and moving at twice the rate. Once a timestamp has failed, it
// is trusted again only after probationMs of sane readings. A timestamp
// that is the rendered time less the output latency, dated that much before
// the reading (Firefox ESR 153), leaves the latency out: its time is heard
// at the reading. A heard time that has not moved since the last reading
// keeps the moment it was first read: such browsers move their clock only
// now and then, and date it afresh at each reading. Before the context
// runs, the report stays the same, dated at the scheduling, so that
// HeardClock holds at the start and runs on its own clock once
// startLimitNs has passed.
class ContextClock {
public:
    static constexpr double aheadSlackMs = 50; // Chromium 156 dated some up to 21 ms ahead
    static constexpr double maxAgeMs = 1000;
    // Firefox moves its context time in callbacks of up to 50 ms and hands
    // its clock over late while the page is busy (150 ms a second in the
    // sync test); a timestamp at the wrong rate is dropped once this far off.
    static constexpr double driftLimitMs = 250;
    // The anchor moves on now and then: a sound card's clock may drift
    // from the system's by a fraction of a percent.
    static constexpr double anchorSpanMs = 4000;
    static constexpr double probationMs = 1000;
    // A browser that says its output takes no time does not know it
    // (WebKitGTK reads it only on Apple's platforms), and its sound is heard
    // later all the same: as much as a desktop's sound server typically
    // adds is assumed (PulseAudio gave WebKitGTK's stream 57 ms here). One
    // without the figure at all (Safari before 18.4) counts as 0.
    static constexpr double unknownOutputLatencyS = 0.040;

    explicit ContextClock(const ContextSchedule& schedule) : schedule(schedule) {}
    OutputReport report(const ContextClockReading& reading);

private:
    // Whether the timestamp (context time `contextTime` heard at `stampMs`)
    // can be trusted at this reading; keeps the anchor.
    bool trusted(const ContextClockReading& reading, double contextTime, double stampMs);

    ContextSchedule schedule;
    double lastHeard = -1; // context time of the last reading's report
    double lastAtMs = 0;   // and the moment it was dated at
    bool anchored = false; // a sane timestamp to measure the rate from:
    double anchorContext = 0;
    double anchorMs = 0;
    bool failed = false;      // a timestamp has failed once...
    double trustedFromMs = 0; // ...and its probation ends here
};

} // namespace platform
