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
};

struct SegmentReport {
    FrameStats show;
    FrameStats bare;
    // Typical show frame over typical bare frame of the same segment; none
    // when the segment had no bare frame.
    std::optional<double> timesBare;
};

SegmentReport compareWithBare(const SegmentTimes& times);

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
    void restart() { last = std::chrono::steady_clock::now(); }

    // A show frame of `segment` that took `ms` milliseconds.
    void addShowFrame(int segment, double ms);
    // The segment (1-based) whose latest show frame asks for a bare frame
    // now; 0 for none. Cleared by the next frame, show or bare.
    int bareFrameDue() const { return due; }
    // A bare frame timed among the show frames of `segment`.
    void addBareFrame(int segment, double ms);

    const std::vector<SegmentTimes>& segments() const { return perSegment; }

    // The plain-text table; one row a segment, then all bare frames, then
    // the loading stages.
    void printReport(std::FILE* out, int width, int height, int fps, const std::vector<std::string>& segmentNames,
                     const LoadingTimeline& loading) const;

private:
    SegmentTimes* segmentAt(int segment);

    std::vector<SegmentTimes> perSegment;
    int due = 0;
    std::chrono::steady_clock::time_point last;
};
