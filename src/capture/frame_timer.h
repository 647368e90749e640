// Frame times per segment for --benchmark.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class LoadingTimeline;

struct FrameStats {
    int frames = 0;
    double meanMs = 0.0;
    double p99Ms = 0.0;
    // The mean without the slowest twentieth of the frames (rounded down:
    // none of fewer than 20), so that a stall of the machine that lands on
    // one of few frames does not move it.
    double typicalMs = 0.0;
    double fps() const { return meanMs > 0.0 ? 1000.0 / meanMs : 0.0; }
};

FrameStats summarize(std::vector<double> frameMs);

// What one segment took: its show frames, and the bare frames (a clear and
// a present, nothing drawn) timed among them. Both share the machine's load
// of the same stretch of time, so their ratio holds when the load changes.
struct SegmentTimes {
    std::vector<double> showMs;
    std::vector<double> bareMs;
    std::vector<double> showCpuMs{}; // process CPU time of each show frame, all threads
};

struct SegmentReport {
    FrameStats show;
    FrameStats bare;
    double cpuMs = 0.0; // mean process CPU time per show frame
    // Typical show frame over typical bare frame of the same segment; none
    // when the segment had no bare frame.
    std::optional<double> timesBare;
};

SegmentReport compareWithBare(const SegmentTimes& times);

// What the show's threads had of the processors while the bare frames were
// drawn, summed over the threads and the frames: time running, and time
// ready to run but kept waiting by other work. On a quiet machine they
// hardly wait; other work on it makes them wait, and then the bare frames,
// which the ratios are taken against, are slowed unlike the show frames.
struct ProcessorShare {
    double runMs = 0.0;
    double waitMs = 0.0;
    double wallMs = 0.0;
    bool known = false; // false where the system does not tell
    // Processors in use, and processors the threads were ready to use.
    double inUse() const { return wallMs > 0.0 ? runMs / wallMs : 0.0; }
    double ready() const { return wallMs > 0.0 ? (runMs + waitMs) / wallMs : 0.0; }
    // The part of their ready time the threads spent waiting.
    double waiting() const { return runMs + waitMs > 0.0 ? waitMs / (runMs + waitMs) : 0.0; }
};

// Beyond this part of their ready time spent waiting for a processor, the
// run counts as contended: two busy loops on two processors make the show's
// threads wait about half of it; a quiet machine a few percent.
constexpr double contendedWaiting = 0.25;

// The lines below the table about the processors: the figures, then, when
// the run was contended, a line saying so. Empty when nothing is known.
std::string processorLines(const ProcessorShare& share);

// Where the clock's step is this coarse, a bare frame may read as no time.
constexpr double coarseClockStepMs = 0.05;

// The line below the table about a clock too coarse for the bare frames
// (whose step is `stepMs`); empty when it is fine enough.
std::string clockLine(double stepMs);

// Main thread. Times show frames per segment and takes bare frames timed by
// the caller; says when the next bare frame is due.
class FrameTimer {
public:
    // One bare frame follows the first show frame of each segment, then
    // every this many show frames, so that even a short segment has one.
    static constexpr int showFramesPerBareFrame = 4;

    explicit FrameTimer(int segmentCount);

    // The frame that began at the previous mark and drew segment `segment`
    // (1-based; others are not counted) is finished now.
    void markShowFrame(int segment);
    // The next frame's time starts now.
    void restart();

    // A show frame of `segment` that took `ms` milliseconds, `cpuMs` of
    // them the process's CPU time.
    void addShowFrame(int segment, double ms, double cpuMs = 0.0);
    // The segment (1-based) whose latest show frame asks for a bare frame
    // now; 0 for none. Cleared by the next frame, show or bare.
    int bareFrameDue() const { return due; }
    // A bare frame timed among the show frames of `segment`.
    void addBareFrame(int segment, double ms);
    // What the process's threads had of the processors over a bare frame.
    void addBareProcessorTime(const ProcessorShare& share);

    const std::vector<SegmentTimes>& segments() const { return perSegment; }
    const ProcessorShare& bareProcessors() const { return bareShare; }

    // The plain-text table; one row a segment, then all bare frames, then
    // the loading stages.
    void printReport(std::FILE* out, int width, int height, int fps, const std::vector<std::string>& segmentNames,
                     const LoadingTimeline& loading) const;

private:
    SegmentTimes* segmentAt(int segment);

    std::vector<SegmentTimes> perSegment;
    ProcessorShare bareShare;
    int due = 0;
    std::chrono::steady_clock::time_point last;
    int64_t lastCpuNs = 0;
};
