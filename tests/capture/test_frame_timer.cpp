// The benchmark's bookkeeping: when a bare frame is due, and each segment
// compared with the bare frames of its own stretch only.
#include "capture/frame_timer.h"
#include "capture/loading_timeline.h"

#include "report_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr int every = FrameTimer::showFramesPerBareFrame;

std::string printed(const FrameTimer& timer, const std::vector<std::string>& names)
{
    std::FILE* f = std::tmpfile();
    LoadingTimeline loading;
    loading.finish();
    timer.printReport(f, 1920, 1080, 60, names, loading);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}
} // namespace

// However short a segment is, it has a bare frame of its own; a long one one
// every few frames; frames outside the segments ask for none.
TEST(FrameTimer, BareFramesAreDueAfterEachSegmentsFirstFrameThenEveryFew)
{
    struct Run {
        int segment;
        int frames;
        int bareFrames;
    };
    const Run runs[] = {
        {1, 1, 1}, {2, every, 1}, {3, every + 1, 2}, {4, 3 * every, 3}, {0, 10, 0}, {5, 10, 0},
    };
    FrameTimer timer(4);
    for (const Run& run : runs) {
        int due = 0;
        for (int i = 0; i < run.frames; ++i) {
            timer.addShowFrame(run.segment, 10.0);
            if (timer.bareFrameDue() != 0) {
                EXPECT_EQ(timer.bareFrameDue(), run.segment);
                ++due;
                timer.addBareFrame(timer.bareFrameDue(), 1.0);
                EXPECT_EQ(timer.bareFrameDue(), 0) << "one bare frame answers the call";
            }
        }
        EXPECT_EQ(due, run.bareFrames) << "segment " << run.segment << ", " << run.frames << " frames";
    }
    for (int s = 1; s <= 4; ++s)
        EXPECT_EQ(timer.segments()[static_cast<size_t>(s - 1)].bareMs.size(),
                  static_cast<size_t>(runs[s - 1].bareFrames));
}

TEST(FrameTimer, AShowFrameWithdrawsABareFrameNotTaken)
{
    FrameTimer timer(2);
    timer.addShowFrame(1, 10.0);
    ASSERT_EQ(timer.bareFrameDue(), 1);
    timer.addShowFrame(2, 10.0);
    EXPECT_EQ(timer.bareFrameDue(), 2) << "the new segment's first frame asks for its own";
    timer.addShowFrame(2, 10.0);
    EXPECT_EQ(timer.bareFrameDue(), 0);
}

// `n` frames of `ms` milliseconds, then `more`.
std::vector<double> frames(int n, double ms, std::vector<double> more = {})
{
    std::vector<double> v(static_cast<size_t>(n), ms);
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

// The ratio compares typical frames: a stall of the machine that lands on
// one of a segment's few bare frames leaves it alone.
TEST(FrameTimer, EachSegmentIsComparedWithItsOwnBareFramesOnly)
{
    struct Case {
        const char* what;
        SegmentTimes times;
        double meanMs;
        double typicalMs;
        double bareTypicalMs;
        std::optional<double> ratio;
    };
    const Case cases[] = {
        {"one bare frame", {{10, 10, 10}, {2}}, 10, 10, 2, 5.0},
        {"means of both", {{8, 12, 16, 4}, {1, 3}}, 10, 10, 2, 5.0},
        {"a stall on one of twenty bare frames", {frames(20, 10), frames(19, 2, {300})}, 10, 10, 2, 5.0},
        {"the slowest of twenty show frames", {frames(19, 10, {1000}), {2}}, 59.5, 10, 2, 5.0},
        {"nothing left out of nineteen", {frames(18, 10, {200}), {4}}, 20, 20, 4, 5.0},
        {"no bare frame has no ratio", {{10, 20}, {}}, 15, 15, 0, std::nullopt},
        {"nothing played", {{}, {}}, 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const SegmentReport r = compareWithBare(c.times);
        EXPECT_EQ(r.show.frames, static_cast<int>(c.times.showMs.size())) << c.what;
        EXPECT_DOUBLE_EQ(r.show.meanMs, c.meanMs) << c.what;
        EXPECT_DOUBLE_EQ(r.show.typicalMs, c.typicalMs) << c.what;
        EXPECT_EQ(r.bare.frames, static_cast<int>(c.times.bareMs.size())) << c.what;
        EXPECT_DOUBLE_EQ(r.bare.typicalMs, c.bareTypicalMs) << c.what;
        ASSERT_EQ(r.timesBare.has_value(), c.ratio.has_value()) << c.what;
        if (c.ratio) {
            EXPECT_DOUBLE_EQ(*r.timesBare, *c.ratio) << c.what;
        }
    }
}

// Segments timed under different loads, their frames and bare frames
// interleaved: each row's ratio uses its own bare frames (a pooled bare
// frame of 3.5 ms would give 2.86 for both), and the frame rate column stays.
TEST(FrameTimer, ReportRowsCompareWithTheSameSegmentsBareFrames)
{
    FrameTimer timer(3);
    for (int i = 0; i < 2 * every; ++i) {
        timer.addShowFrame(1, 10.0, i % 2 ? 14.0 : 16.0);
        if (timer.bareFrameDue())
            timer.addBareFrame(1, 2.0);
    }
    for (int i = 0; i < 2 * every; ++i) {
        timer.addShowFrame(2, 20.0, 20.0);
        if (timer.bareFrameDue())
            timer.addBareFrame(2, 10.0);
    }
    timer.addShowFrame(3, 40.0, 1.5); // its bare frame never came
    const std::string report = printed(timer, {"quiet", "busy", "cut short"});

    EXPECT_NE(report.find("1920 x 1080, 60 frames per second"), std::string::npos) << report;
    EXPECT_NE(report.find("x_bare = typ_ms / bare_ms"), std::string::npos) << report;
    EXPECT_NE(report.find("timed among the segment's own"), std::string::npos) << report;
    EXPECT_NE(report.find("cpu_ms: the process's CPU time per"), std::string::npos) << report;
    // seg scene frames mean_ms p99_ms fps typ_ms bare_n bare_ms x_bare cpu_ms
    const std::vector<std::vector<std::string>> rows = {
        {"1", "quiet", std::to_string(2 * every), "10.000", "10.000", "100.0", "10.000", "2", "2.000", "5.00",
         "15.000"},
        {"2", "busy", std::to_string(2 * every), "20.000", "20.000", "50.0", "20.000", "2", "10.000", "2.00", "20.000"},
        {"3", "cut", "short", "1", "40.000", "40.000", "25.0", "40.000", "0", "0.000", "-", "1.500"},
        {"bare", "clear+present,", "all", "4", "6.000", "10.000", "166.7", "6.000"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(reportRow(report, row[0]), row) << report;
}

// The figures below the table, and the warning only when the show's threads
// waited for a processor much of the time they were ready to run: fed the
// figures a quiet and a contended run of this machine give.
TEST(FrameTimer, ProcessorLinesWarnOnlyWhenTheThreadsWaitedForAProcessor)
{
    struct Case {
        const char* what;
        ProcessorShare share;
        const char* figures; // empty: no lines at all
        bool warns;
    };
    const Case cases[] = {
        {"quiet, two rasteriser threads", {160.0, 4.0, 100.0, true}, "1.60 in use of 1.64", false},
        {"one thread, never kept waiting", {90.0, 0.0, 100.0, true}, "0.90 in use of 0.90", false},
        {"a quarter waiting is still quiet", {150.0, 50.0, 100.0, true}, "(waiting 25 %", false},
        {"beside two busy loops", {100.0, 100.0, 100.0, true}, "1.00 in use of 2.00", true},
        {"the system does not tell", {0.0, 0.0, 100.0, false}, "", false},
        {"no bare frame", {0.0, 0.0, 0.0, true}, "", false},
    };
    for (const Case& c : cases) {
        const std::string lines = processorLines(c.share);
        if (!*c.figures) {
            EXPECT_EQ(lines, "") << c.what;
            continue;
        }
        EXPECT_NE(lines.find(c.figures), std::string::npos) << c.what << ": " << lines;
        const size_t warning = lines.find("the machine was busy");
        EXPECT_EQ(warning != std::string::npos, c.warns) << c.what << ": " << lines;
        if (c.warns) {
            EXPECT_NE(lines.find("the show had about 1.0 of the 2.0 processors it was ready to use; ratios are not "
                                 "comparable with a quiet run\n"),
                      std::string::npos)
                << lines;
        }
    }
}

// A page's clock may count whole milliseconds: a bare frame then reads as 0
// and the table says its ratios are rough. A fine clock says nothing.
TEST(FrameTimer, ClockLineOnlyForACoarseClock)
{
    const struct {
        double stepMs;
        const char* says; // empty: no line
    } cases[] = {
        {0.000001, ""},
        {0.005, ""}, // Chromium's 5 us
        {0.1, "steps of 0.100 ms"},
        {1.0, "steps of 1.000 ms: a frame shorter than that may read as 0"},
    };
    for (const auto& c : cases) {
        const std::string line = clockLine(c.stepMs);
        if (!*c.says)
            EXPECT_EQ(line, "") << c.stepMs;
        else
            EXPECT_NE(line.find(c.says), std::string::npos) << c.stepMs << ": " << line;
    }
}

// The report carries what the bare frames' processor figures added up to.
TEST(FrameTimer, ReportSaysWhenTheBareFramesWereContended)
{
    FrameTimer timer(1);
    timer.addShowFrame(1, 10.0, 10.0);
    timer.addBareFrame(1, 2.0);
    timer.addBareProcessorTime({1.0, 1.0, 1.0, true});
    timer.addBareProcessorTime({1.0, 1.0, 1.0, true});
    const std::string report = printed(timer, {"only"});
    EXPECT_NE(report.find("processors over the bare frames: 1.00 in use of 2.00"), std::string::npos) << report;
    EXPECT_NE(report.find("the machine was busy"), std::string::npos) << report;
    EXPECT_LT(report.find("\nbare "), report.find("the machine was busy")) << "below the table";
}
