/*
 * Checks the show's timetable. segmentAt maps a show time in milliseconds to a segment from 1 to
 * 17, or 18 past the end. segmentLocalTime gives the time that segment's scene is drawn with, and
 * segmentHasBars is checked per segment. The boundary table tries segment edges. Two drawing tests
 * call drawShowFrame on a 16 x 16 window: the opening fade sets the clear colour in proportion to
 * time, and from 86000 on nothing is drawn.
 */
#include "app/schedule.h"
#include "app/show_assets.h"
#include "gl_fixture.h"

#include <gtest/gtest.h>

namespace {

// Segments count from 1; local and bars are only checked for segments up to 17.
struct ScheduleCase {
    uint32_t t;
    int segment;
    uint32_t local;
    bool bars;
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << "t=" << c.t; }

class ScheduleTable : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ScheduleTable, PicksTheSegmentAndItsLocalTime)
{
    const ScheduleCase& c = GetParam();
    EXPECT_EQ(segmentAt(c.t), c.segment);
    // Segment 18 is past the end, so it has no local time or bars to compare.
    if (c.segment <= 17) {
        EXPECT_EQ(segmentLocalTime(c.t), c.local);
        EXPECT_EQ(segmentHasBars(c.segment), c.bars);
    }
}

// Local time follows three patterns. Some segments get the show time itself (16000 gives 16000).
// Others count from their own start (23000 gives 0). Segment 3 counts from 10000 (11000 gives
// 1000).
INSTANTIATE_TEST_SUITE_P(Boundaries, ScheduleTable,
                         ::testing::Values(ScheduleCase{0, 1, 0, false}, ScheduleCase{1999, 1, 1999, false},
                                           ScheduleCase{2000, 2, 2000, false}, ScheduleCase{10999, 2, 10999, false},
                                           // The first tunnel is measured from 10000, not from its start.
                                           ScheduleCase{11000, 3, 1000, false}, ScheduleCase{15999, 3, 5999, false},
                                           ScheduleCase{16000, 4, 16000, true}, ScheduleCase{22999, 4, 22999, true},
                                           ScheduleCase{23000, 5, 0, false}, ScheduleCase{24999, 5, 1999, false},
                                           ScheduleCase{25000, 6, 25000, false}, ScheduleCase{33000, 7, 0, true},
                                           ScheduleCase{37000, 8, 37000, false}, ScheduleCase{40000, 9, 0, false},
                                           ScheduleCase{44000, 10, 44000, false}, ScheduleCase{48000, 11, 0, true},
                                           ScheduleCase{49999, 11, 1999, true}, ScheduleCase{50000, 12, 0, true},
                                           ScheduleCase{52000, 13, 0, true}, ScheduleCase{53999, 13, 1999, true},
                                           ScheduleCase{54000, 14, 54000, true}, ScheduleCase{69999, 14, 69999, true},
                                           ScheduleCase{70000, 15, 0, false},
                                           // The wobble gets the show time itself, with its absolute start 72000.
                                           ScheduleCase{72000, 16, 72000, true}, ScheduleCase{79999, 16, 79999, true},
                                           ScheduleCase{80000, 17, 80000, true}, ScheduleCase{85999, 17, 85999, true},
                                           ScheduleCase{86000, 18, 0, false}, ScheduleCase{0xFFFFFFFFu, 18, 0, false}));

TEST(Schedule, FadeSetsTheClearColour)
{
    GlTestWindow w(16, 16);
    ASSERT_TRUE(w.isReady());
    ShowAssets none; // the fade needs no asset
    // drawShowFrame returns true when it drew a frame.
    EXPECT_TRUE(drawShowFrame(1999, 0, none));
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // At 1999 ms f = 0.9995. Blue is 0.85 × 0.9995 ≈ 0.8496, which is about 216.6 of 255 and is
    // read back within 1.
    const float f = static_cast<float>(1999 / 2000.0);
    EXPECT_FLOAT_EQ(clear[0], static_cast<float>(0.48 * f));
    EXPECT_FLOAT_EQ(clear[1], static_cast<float>(0.44 * f));
    EXPECT_FLOAT_EQ(clear[2], static_cast<float>(0.85 * f));
    // (8, 8) is the middle of the 16 x 16 window.
    const auto px = readPixel(8, 8);
    EXPECT_NEAR(px[2], 0.85 * f * 255, 1.0);
}

TEST(Schedule, EndOfTheShowDrawsNothingAndSaysSo)
{
    GlTestWindow w(16, 16);
    ASSERT_TRUE(w.isReady());
    ShowAssets none; // drawing anything would need assets
    // 0xFFFFFFFF checks that the largest time does not wrap round to an early segment.
    for (uint32_t t : {86000u, 86001u, 0xFFFFFFFFu}) {
        // Filling green first makes an unchanged pixel show that not even a clear was done.
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_FALSE(drawShowFrame(t, t, none)) << t;
        EXPECT_EQ(readPixel(8, 8), (std::array<uint8_t, 4>{0, 255, 0, 255})) << t;
    }
}

} // namespace
