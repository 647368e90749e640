// LatencyQuestion: when a page asks its audio context for the output latency.
#include "platform/latency_question.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using platform::LatencyAnswer;
using platform::LatencyQuestion;

// A Gecko page's frames over the first 8 s of music, asking whenever it may,
// for answers of every kind a browser gives.
TEST(LatencyQuestion, AsksOnlyOnceTheMusicRunsAndThenRarelyUntilALatencyComes)
{
    struct Case {
        const char* browser;
        std::function<double(double ms)> latency; // s, or -1 for no such figure
    };
    const std::vector<Case> cases = {
        // Firefox: 0 until its stream runs, then a figure it keeps.
        {"0 for the first 4.2 s, then 45 ms", [](double ms) { return ms < 4200 ? 0 : 0.045; }},
        {"a figure from the start", [](double) { return 0.05; }},
        {"always 0", [](double) { return 0.0; }},
        {"no such figure", [](double) { return -1.0; }},
    };
    constexpr double frameMs = 1000.0 / 60;
    constexpr double startMs = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.browser);
        LatencyQuestion question(startMs, true);
        EXPECT_EQ(question.last().outputLatency, 0.0) << "known before it was asked";
        std::vector<double> asked;
        bool known = false;
        for (int frame = 0; frame < 480; ++frame) {
            const double t = frame * frameMs;
            if (!question.mayAsk(startMs + t)) {
                ASSERT_FALSE(known) << "a frame not asked at " << t << " ms, with the latency known";
                continue;
            }
            ASSERT_GE(t, LatencyQuestion::settleMs - 1e-6) << "asked while the stream may be starting";
            if (!known && !asked.empty()) {
                EXPECT_GE(t - asked.back(), LatencyQuestion::retryMs - 1e-6) << "asked again at " << t << " ms";
                EXPECT_LT(t - asked.back(), LatencyQuestion::retryMs + frameMs) << "not asked again at " << t;
            }
            asked.push_back(t);
            const LatencyAnswer answer{c.latency(t), t / 1000 - 0.05, startMs + t - 50};
            question.answered(startMs + t, answer);
            EXPECT_EQ(question.last().stampMs, answer.stampMs) << "the last answer does not stand in";
            known = known || answer.outputLatency > 0;
        }
        ASSERT_FALSE(asked.empty());
        EXPECT_LT(asked.front(), LatencyQuestion::settleMs + frameMs);
        EXPECT_EQ(question.last().outputLatency, c.latency(asked.back()));
    }
}

// A browser whose questions cost no call to its sound server is asked from
// the first frame: its clock keeps one source throughout.
TEST(LatencyQuestion, AskedEveryFrameFromTheStartWhereItCostsNoCallToTheSoundServer)
{
    constexpr double startMs = 500;
    LatencyQuestion question(startMs, false);
    for (int frame = 0; frame < 240; ++frame) {
        const double nowMs = startMs + frame * 1000.0 / 60;
        ASSERT_TRUE(question.mayAsk(nowMs)) << "frame " << frame;
        question.answered(nowMs, {0.0, 0, 0}); // WebKitGTK says 0 throughout
    }
}

} // namespace
