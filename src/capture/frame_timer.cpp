/*
 * Collects per-segment show and bare frame times and turns them into the benchmark table.
 * markShowFrame takes the wall and process CPU time since the last restart or mark and files it
 * under its segment, which may mark a bare frame due; the capture then times that bare frame, adds
 * it with addBareFrame and restarts the clock. printReport summarises each segment, pools every
 * bare frame into a last row, and appends the processor share, the clock's resolution and the
 * loading stages.
 */
#include "capture/frame_timer.h"

#include "capture/loading_timeline.h"
#include "platform/finish_drawing.h"
#include "platform/processor_time.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// Takes the times by value so the sort leaves the caller's vector in its order.
FrameStats summarize(std::vector<double> frameMs)
{
    FrameStats s;
    s.frames = static_cast<int>(frameMs.size());
    if (frameMs.empty())
        return s;
    s.meanMs = std::accumulate(frameMs.begin(), frameMs.end(), 0.0) / frameMs.size();
    std::sort(frameMs.begin(), frameMs.end());
    // Nearest-rank 99th percentile.
    const size_t rank = static_cast<size_t>(std::ceil(0.99 * frameMs.size()));
    // With 10 frames, rank is ceil(9.9) = 10, so the slowest frame, at index 9, is the 99th
    // percentile; the min and the zero check keep the index in range.
    s.p99Ms = frameMs[std::min(frameMs.size() - 1, rank == 0 ? 0 : rank - 1)];
    // Drops the slowest twentieth by integer division: 100 frames keep 95, while 19 frames keep
    // all 19.
    const size_t kept = frameMs.size() - frameMs.size() / 20;
    s.typicalMs = std::accumulate(frameMs.begin(), frameMs.begin() + static_cast<std::ptrdiff_t>(kept), 0.0) / kept;
    return s;
}

SegmentReport compareWithBare(const SegmentTimes& times)
{
    SegmentReport r;
    r.show = summarize(times.showMs);
    r.bare = summarize(times.bareMs);
    // Without bare frames or with a zero bare time the ratio stays empty and the table prints "-".
    if (r.bare.frames > 0 && r.bare.typicalMs > 0.0)
        r.timesBare = r.show.typicalMs / r.bare.typicalMs;
    if (!times.showCpuMs.empty())
        r.cpuMs = std::accumulate(times.showCpuMs.begin(), times.showCpuMs.end(), 0.0) / times.showCpuMs.size();
    return r;
}

std::string clockLine(double stepMs)
{
    // A clock finer than coarseClockStepMs needs no warning: the empty string prints nothing.
    if (stepMs < coarseClockStepMs)
        return {};
    char line[256];
    std::snprintf(line, sizeof line,
                  "the clock counts in steps of %.3f ms: a frame shorter than that may read as 0, so the ratios to "
                  "the bare frames are rough\n",
                  stepMs);
    return line;
}

std::string processorLines(const ProcessorShare& share)
{
    // Empty when no bare frame had known thread times or no wall time passed.
    if (!share.known || share.wallMs <= 0.0)
        return "";
    char text[512];
    std::snprintf(text, sizeof text,
                  "processors over the bare frames: %.2f in use of %.2f the show's threads were ready to use "
                  "(waiting %.0f %% of that time)\n",
                  share.inUse(), share.ready(), 100.0 * share.waiting());
    std::string lines = text;
    // The busy-machine warning is added only when the waiting share exceeds contendedWaiting.
    if (share.waiting() > contendedWaiting) {
        std::snprintf(text, sizeof text,
                      "the machine was busy: the show had about %.1f of the %.1f processors it was ready to use; "
                      "ratios are not comparable with a quiet run\n",
                      share.inUse(), share.ready());
        lines += text;
    }
    return lines;
}

FrameTimer::FrameTimer(int segmentCount) : perSegment(static_cast<size_t>(segmentCount))
{
    for (auto& s : perSegment) {
        // Reserved up front so that pushing times while timing rarely reallocates; bare frames
        // need only about one per showFramesPerBareFrame show frames.
        s.showMs.reserve(4096);
        s.showCpuMs.reserve(4096);
        s.bareMs.reserve(4096 / showFramesPerBareFrame + 1);
    }
    restart();
}

void FrameTimer::restart()
{
    last = std::chrono::steady_clock::now();
    // A negative reading means the system gave no CPU time; markShowFrame then records NaN.
    lastCpuNs = platform::processCpuNs();
}

SegmentTimes* FrameTimer::segmentAt(int segment)
{
    if (segment < 1 || segment > static_cast<int>(perSegment.size()))
        return nullptr;
    return &perSegment[static_cast<size_t>(segment - 1)];
}

void FrameTimer::markShowFrame(int segment)
{
    const auto now = std::chrono::steady_clock::now();
    const int64_t cpuNs = platform::processCpuNs();
    const double ms = std::chrono::duration<double, std::milli>(now - last).count();
    const double cpuMs = cpuNs < 0 || lastCpuNs < 0 ? std::nan("") : static_cast<double>(cpuNs - lastCpuNs) / 1e6;
    last = now;
    lastCpuNs = cpuNs;
    addShowFrame(segment, ms, cpuMs);
}

void FrameTimer::addShowFrame(int segment, double ms, double cpuMs)
{
    // due is cleared on every show frame, so a bare frame is asked for only right after the frame
    // that marks it.
    due = 0;
    SegmentTimes* s = segmentAt(segment);
    // A segment outside 1..count drops the frame and never asks for a bare frame.
    if (!s)
        return;
    s->showMs.push_back(ms);
    s->showCpuMs.push_back(cpuMs);
    // Marks the 1st, then every showFramesPerBareFrame-th frame: with 10 per bare frame, after the
    // 1st, 11th, 21st and so on.
    if ((s->showMs.size() - 1) % showFramesPerBareFrame == 0)
        due = segment;
}

void FrameTimer::addBareFrame(int segment, double ms)
{
    // Clearing due stops betweenShowFrames from presenting a second bare frame for the same show
    // frame.
    due = 0;
    if (SegmentTimes* s = segmentAt(segment))
        s->bareMs.push_back(ms);
}

void FrameTimer::addBareProcessorTime(const ProcessorShare& share)
{
    bareShare.runMs += share.runMs;
    bareShare.waitMs += share.waitMs;
    bareShare.wallMs += share.wallMs;
    // The sum counts as known once any share added was.
    bareShare.known = bareShare.known || share.known;
}

void FrameTimer::printReport(std::FILE* out, int width, int height, int fps,
                             const std::vector<std::string>& segmentNames, const LoadingTimeline& loading) const
{
    std::fprintf(out,
                 "Quorblestration 9 benchmark: %d x %d, %d frames per second of show time, %s after every present\n",
                 width, height, fps, platform::finishDrawingHow());
    std::fprintf(out,
                 "x_bare = typ_ms / bare_ms. typ_ms: the segment's mean frame time leaving out its slowest 5 %%;\n"
                 "bare_ms: the same of the bare frames (a clear and a present only) timed among the segment's own\n"
                 "frames, one after its first frame, then one every %d frames; cpu_ms: the process's CPU time per\n"
                 "frame, all its threads\n",
                 showFramesPerBareFrame);
    std::fprintf(out, "%-4s %-22s %7s %9s %9s %9s %9s %7s %9s %8s %9s\n", "seg", "scene", "frames", "mean_ms", "p99_ms",
                 "fps", "typ_ms", "bare_n", "bare_ms", "x_bare", "cpu_ms");
    std::vector<double> allBare;
    for (size_t i = 0; i < perSegment.size(); ++i) {
        const SegmentReport r = compareWithBare(perSegment[i]);
        // Every segment's bare times are pooled for the "bare" row at the end.
        allBare.insert(allBare.end(), perSegment[i].bareMs.begin(), perSegment[i].bareMs.end());
        const std::string name = i < segmentNames.size() ? segmentNames[i] : "";
        char ratio[32] = "-";
        if (r.timesBare)
            std::snprintf(ratio, sizeof ratio, "%.2f", *r.timesBare);
        char cpu[32] = "-"; // unknown where the system does not tell
        if (!std::isnan(r.cpuMs))
            std::snprintf(cpu, sizeof cpu, "%.3f", r.cpuMs);
        std::fprintf(out, "%-4zu %-22s %7d %9.3f %9.3f %9.1f %9.3f %7d %9.3f %8s %9s\n", i + 1, name.c_str(),
                     r.show.frames, r.show.meanMs, r.show.p99Ms, r.show.fps(), r.show.typicalMs, r.bare.frames,
                     r.bare.typicalMs, ratio, cpu);
    }
    const FrameStats bare = summarize(allBare);
    std::fprintf(out, "%-4s %-22s %7d %9.3f %9.3f %9.1f %9.3f\n", "bare", "clear+present, all", bare.frames,
                 bare.meanMs, bare.p99Ms, bare.fps(), bare.typicalMs);
    std::fputs(processorLines(bareShare).c_str(), out);
    std::fputs(clockLine(static_cast<double>(platform::monotonicStepNs()) / 1e6).c_str(), out);
    const double total = loading.totalSeconds();
    std::fprintf(out, "loading %.3f s (window created to music started)\n", total);
    const auto& stages = loading.stages();
    for (size_t i = 0; i < stages.size(); ++i) {
        // A stage lasts from its start to the next one's, the last to the total; its share is 0
        // when the total is not positive.
        const double end = i + 1 < stages.size() ? stages[i + 1].seconds : total;
        const double share = total > 0 ? 100.0 * (end - stages[i].seconds) / total : 0.0;
        std::fprintf(out, "  %-22s %8.3f s %6.1f %%\n", stages[i].name.c_str(), end - stages[i].seconds, share);
    }
    std::fflush(out);
}
