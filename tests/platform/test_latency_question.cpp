// LatencyQuestion: when a page asks its audio context for the output latency.
#include "platform/latency_question.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using platform::LatencyQuestion;

// A page's frames over the first 5 s of music, asking whenever it may.
TEST(LatencyQuestion, AsksOnlyOnceTheMusicRunsAndThenRarelyUntilAFigureComes)
{
    struct Case {
        const char* browser;
        std::function<double(double ms)> answer; // s, or -1 for no such figure
        int asksBefore2s;                        // questions in the first 2 s of music
        bool everyFrameFrom2s;
        double latencyAt5s;
    };
    const std::vector<Case> cases = {
        // Firefox: 0 until its stream runs, then a figure it keeps.
        {"0 for the first 1.5 s, then 45 ms", [](double ms) { return ms < 1500 ? 0 : 0.045; }, 1, true, 0.045},
        {"a figure from the start", [](double) { return 0.05; }, 60, true, 0.05},
        // WebKitGTK: always 0.
        {"always 0", [](double) { return 0.0; }, 1, false, 0.0},
        // Safari before 18.4.
        {"no such figure", [](double) { return -1.0; }, 1, false, 0.0},
    };
    constexpr double frameMs = 1000.0 / 60;
    constexpr double startMs = 12345;
    for (const Case& c : cases) {
        LatencyQuestion question(startMs);
        std::vector<double> asked;
        for (int frame = 0; frame < 300; ++frame) {
            const double t = frame * frameMs;
            if (!question.mayAsk(startMs + t))
                continue;
            asked.push_back(t);
            question.answered(startMs + t, c.answer(t));
        }
        ASSERT_FALSE(asked.empty()) << c.browser;
        EXPECT_GE(asked.front(), LatencyQuestion::settleMs) << c.browser << ": asked while the stream starts";
        EXPECT_LT(asked.front(), LatencyQuestion::settleMs + frameMs) << c.browser;
        int before2s = 0;
        int from2s = 0;
        for (double t : asked)
            (t < 2000 ? before2s : from2s) += 1;
        EXPECT_EQ(before2s, c.asksBefore2s) << c.browser;
        if (c.everyFrameFrom2s) {
            EXPECT_EQ(from2s, 300 - 120) << c.browser;
        } else {
            EXPECT_EQ(from2s, 3) << c.browser; // at 2, 3 and 4 s
        }
        EXPECT_DOUBLE_EQ(question.latency(), c.latencyAt5s) << c.browser;
    }
}

} // namespace
