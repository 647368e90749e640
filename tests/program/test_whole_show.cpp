// The whole show offline at a small size: every frame is written, and each
// segment's frames look like that segment.
#include "picture_file.h"
#include "show_process.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {
namespace fs = std::filesystem;

// These match the size and rate passed on the command line below. At 4 fps each frame covers 250
// ms, so show times in the tests are multiples of 250.
constexpr int W = 320, H = 180, fps = 4;

// Mean of one channel-summed brightness over a rectangle given in fractions.
double meanBrightness(const Picture& p, double x0, double y0, double x1, double y1)
{
    // The fractions are scaled to pixels and truncated. For example x0 = 0.1 and x1 = 0.9 at width
    // 320 cover columns 32 up to, but not including, 288.
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(y0 * p.h); y < static_cast<int>(y1 * p.h); ++y)
        for (int x = static_cast<int>(x0 * p.w); x < static_cast<int>(x1 * p.w); ++x, ++n)
            sum += (p.at(x, y)[0] + p.at(x, y)[1] + p.at(x, y)[2]) / 3.0;
    // An empty rectangle gives 0 instead of dividing by zero.
    return n ? sum / n : 0.0;
}

// How far a frame is from a picture stretched over it, compared in a coarse
// grid of block means so that filtering does not count.
double differenceFromPicture(const Picture& frame, const Picture& picture)
{
    // Each picture is split into its own 16 by 9 grid, so a picture of any size lines up with the
    // frame. At 320 × 180 each block is 20 × 20 pixels.
    constexpr int gx = 16, gy = 9;
    double diff = 0;
    for (int by = 0; by < gy; ++by)
        for (int bx = 0; bx < gx; ++bx)
            for (int c = 0; c < 3; ++c) {
                auto block = [&](const Picture& p) {
                    double s = 0;
                    int n = 0;
                    for (int y = by * p.h / gy; y < (by + 1) * p.h / gy; ++y)
                        for (int x = bx * p.w / gx; x < (bx + 1) * p.w / gx; ++x, ++n)
                            s += p.at(x, y)[c];
                    return s / n;
                };
                // The closure runs once for the frame and once for the picture, over the same
                // block and channel.
                diff += std::fabs(block(frame) - block(picture));
            }
    // There are 16 × 9 × 3 = 432 block means, so the result is the mean per-channel difference on
    // the 0 to 255 scale.
    return diff / (gx * gy * 3);
}

// The fraction of pixels, outside the bar bands, brighter than `level`.
double litFraction(const Picture& p, int level = 40)
{
    int lit = 0, n = 0;
    // At a height of 180 this covers rows 24 to 155. That drops the top and bottom eighths where
    // the bars sit, plus two rows of margin.
    for (int y = p.h / 8 + 2; y < p.h - p.h / 8 - 2; ++y)
        for (int x = 0; x < p.w; ++x, ++n)
            lit += p.at(x, y)[0] + p.at(x, y)[1] + p.at(x, y)[2] > 3 * level;
    return static_cast<double>(lit) / n;
}

// The bright chrome edge of each bar: just inside y = -0.75 and y = 0.75.
double barEdgeBrightness(const Picture& p)
{
    // In -1..1 coordinates, y = ±0.75 falls at 0.125 and 0.875 of the height. At 180 rows this
    // gives 158 and 23, so the strips read are rows 158–159 and 21–22.
    const int bottomEdge = static_cast<int>(std::lround(p.h * 0.875));
    const int topEdge = static_cast<int>(std::lround(p.h * 0.125));
    // Taking the minimum means both bars must be bright for a high result.
    return std::min(meanBrightness(p, 0.1, (bottomEdge) / double(p.h), 0.9, (bottomEdge + 2) / double(p.h)),
                    meanBrightness(p, 0.1, (topEdge - 2) / double(p.h), 0.9, topEdge / double(p.h)));
}

// The show runs once for the whole suite, and every test reads frames from the same folder.
class WholeShow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps concurrent runs apart. `remove_all` clears frames left by an
        // earlier run.
        dir = fs::temp_directory_path() / ("q9_whole_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // `--frames` makes the show write its frames as PNG files into `dir`.
        run = runShowProcess("--window --width=320 --height=180 --fps=4 --frames=" + dir.string());
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    static Picture frameAt(uint32_t t)
    {
        // A show time in ms becomes a frame number padded to six digits. For example 10750 × 4 /
        // 1000 = 43 gives frame_000043.png.
        return loadPicture(dir / ("frame_" + std::string(6 - std::to_string(t * fps / 1000).size(), '0') +
                                  std::to_string(t * fps / 1000) + ".png"));
    }
    static inline fs::path dir;
    static inline ShowRun run;
};

TEST_F(WholeShow, ExitsZeroAfterTheLastFrameBeforeTheEnd)
{
    // A failed exit stops this test and prints the show's stderr.
    ASSERT_EQ(run.status, 0) << run.err;
    int frames = 0, loading = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        // `rfind(prefix, 0) == 0` is a starts-with test.
        frames += e.path().filename().string().rfind("frame_", 0) == 0;
        loading += e.path().filename().string().rfind("loading_", 0) == 0;
    }
    // 86 seconds at 4 fps is 344 frames.
    EXPECT_EQ(frames, 86 * fps); // 0 to 85750 ms
    EXPECT_EQ(loading, 35);
    EXPECT_TRUE(run.err.find("Error") == std::string::npos) << run.err; // no message box
}

TEST_F(WholeShow, FadeFramesAreTheFadeColour)
{
    for (uint32_t t : {0u, 500u, 1000u, 1750u}) {
        const Picture p = frameAt(t);
        ASSERT_EQ(p.w, W);
        // The fade colour grows linearly over 2000 ms. At t = 1000, f = 0.5, so red is 255 × 0.24
        // ≈ 61 and blue is 255 × 0.425 ≈ 108, within 1.5 for rounding.
        const float f = static_cast<float>(t / 2000.0);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{W / 2, H / 2}, std::pair{W - 1, H - 1}}) {
            EXPECT_NEAR(p.at(x, y)[0], 255 * static_cast<float>(0.48 * f), 1.5) << t;
            EXPECT_NEAR(p.at(x, y)[2], 255 * static_cast<float>(0.85 * f), 1.5) << t;
        }
    }
}

TEST_F(WholeShow, PictureSegmentsShowTheirPictures)
{
    struct Shown {
        uint32_t t;
        const char* picture;
    };
    for (const Shown s :
         {Shown{2000, "data/c64_1.jpg"}, Shown{10750, "data/c64_1.jpg"}, Shown{23000, "data/doom.jpg"},
          Shown{37000, "data/rushed.png"}, Shown{44000, "data/credits.jpg"}, Shown{70000, "data/ansigirl.jpg"}}) {
        const Picture frame = frameAt(s.t);
        const Picture picture = loadPicture(fs::path(Q9_RUN_DIR) / s.picture);
        ASSERT_GT(picture.w, 0) << s.picture;
        EXPECT_LT(differenceFromPicture(frame, picture), 12.0) << s.t << " " << s.picture;
        // ...and not some other picture.
        const Picture other = loadPicture(fs::path(Q9_RUN_DIR) / "data/greets.jpg");
        // greets.jpg serves as the control picture, since the last test shows it is never drawn.
        EXPECT_GT(differenceFromPicture(frame, other), 20.0) << s.t;
    }
}

TEST_F(WholeShow, SceneSegmentsAreNotBlack)
{
    for (uint32_t t : {12000u, 14000u, 17000u, 21000u, 26000u, 31000u, 34000u, 36000u, 49000u, 51000u, 53000u, 56000u,
                       65000u, 74000u, 79000u, 81000u, 85750u}) {
        const Picture p = frameAt(t);
        ASSERT_EQ(p.w, W) << t;
        // 0.001 of the 320 × 132 pixels checked means more than about 42 lit pixels.
        EXPECT_GT(litFraction(p), 0.001) << "show time " << t << " looks black";
    }
}

// The star field reads as stars across the whole frame, not a few dim dots:
// bright pixels, and a good many lit ones in every quadrant.
TEST_F(WholeShow, StarFieldIsClearlyVisibleAllOverTheFrame)
{
    for (uint32_t t : {41000u, 42000u, 43000u}) {
        const Picture p = frameAt(t);
        ASSERT_EQ(p.w, W) << t;
        int bright = 0;
        std::array<int, 4> lit{};
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const int sum = p.at(x, y)[0] + p.at(x, y)[1] + p.at(x, y)[2];
                bright += sum > 3 * 60;
                // The lower half adds 2 and the right half adds 1. So quadrant 0 is top-left, 1
                // top-right, 2 bottom-left and 3 bottom-right.
                lit[(y >= p.h / 2) * 2 + (x >= p.w / 2)] += sum > 3 * 30;
            }
        EXPECT_GE(bright, 30) << "pixels brighter than 60 at " << t;
        for (int q = 0; q < 4; ++q)
            EXPECT_GE(lit[static_cast<size_t>(q)], 80) << "pixels brighter than 30 in quadrant " << q << " at " << t;
    }
}

// The bump-mapped knot fills about two thirds of the frame's height at every
// angle of its turn (a turn takes 1080 ms, so a quarter-second step samples
// many angles) without reaching the bars.
TEST_F(WholeShow, BumpMappedMeshFillsTwoThirdsOfTheHeightClearOfTheBars)
{
    // At 180 rows, `top` is 24 and `bottom` is 156.
    const int top = H / 8 + 2, bottom = H - H / 8 - 2; // rows clear of the bars
    // This samples 64 frames, from 54000 to 69750 ms.
    for (uint32_t t = 54000; t < 70000; t += 250) {
        const Picture p = frameAt(t);
        ASSERT_EQ(p.w, W) << t;
        int first = -1, last = -1;
        // Only whether a row has any pixel above a mean of 8 matters. The `break` leaves the row
        // at its first such pixel.
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < p.w; ++x)
                if (p.at(x, y)[0] + p.at(x, y)[1] + p.at(x, y)[2] > 3 * 8) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        ASSERT_GE(first, 0) << "no mesh at " << t;
        // For example, rows 40 to 150 give 111 / 180 ≈ 0.62. The bounds allow about 105 to 129
        // rows.
        const double share = (last - first + 1) / static_cast<double>(H);
        EXPECT_GE(share, 0.58) << "share of the frame's height at " << t;
        EXPECT_LE(share, 0.72) << "share of the frame's height at " << t;
        // Requiring `first > top` means row 24 itself must be dark, and `last < bottom - 1` means
        // row 155 must be dark.
        EXPECT_GT(first, top) << "reaches the top bar at " << t;
        EXPECT_LT(last, bottom - 1) << "reaches the bottom bar at " << t;
    }
}

TEST_F(WholeShow, BarsFollowTheTable)
{
    // Times where both bars must show their bright edge.
    for (uint32_t t : {16000u, 22750u, 33000u, 36750u, 48000u, 53750u, 54000u, 69750u, 72000u, 79750u, 80000u, 85750u})
        EXPECT_GT(barEdgeBrightness(frameAt(t)), 80.0) << "bars missing at " << t;
    // Times where the bar rows must stay dark.
    for (uint32_t t : {25000u, 29000u, 32750u, 40000u, 43750u})
        EXPECT_LT(barEdgeBrightness(frameAt(t)), 20.0) << "bars where none belong at " << t;
}

TEST(WholeShowStart, StartAtFiftyFourSecondsShowsTheBumpMappedMeshFirst)
{
    const fs::path dir = fs::temp_directory_path() / ("q9_start_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // This run has no fixture and uses its own folder, so it does not disturb the suite's frames.
    const ShowRun r =
        runShowProcess("--window --width=320 --height=180 --fps=4 --start=54000 --frames=" + dir.string());
    ASSERT_EQ(r.status, 0) << r.err;
    int frames = 0;
    for (const auto& e : fs::directory_iterator(dir))
        frames += e.path().filename().string().rfind("frame_", 0) == 0;
    // Starting at 54000 ms of an 86-second show leaves 32 seconds, which is 128 frames. Numbering
    // restarts at 000000.
    EXPECT_EQ(frames, 32 * fps);
    const Picture first = loadPicture(dir / "frame_000000.png");
    EXPECT_GT(litFraction(first), 0.001);      // the mesh
    EXPECT_GT(barEdgeBrightness(first), 80.0); // segment 14 has bars
    // The slimy mesh sits in the middle of a black frame.
    EXPECT_LT(meanBrightness(first, 0.0, 0.2, 0.15, 0.8), 5.0);
    EXPECT_GT(meanBrightness(first, 0.4, 0.35, 0.6, 0.65), 10.0);
    fs::remove_all(dir);
}

TEST(WholeShowAssets, WithoutTheGreetingsPictureTheShowLooksTheSame)
{
    // greets.jpg is loaded but never drawn.
    const fs::path work = fs::temp_directory_path() / ("q9_nogreets_" + std::to_string(::getpid()));
    // Both runs use a private copy of the assets, so deleting greets.jpg leaves the run folder
    // untouched.
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(fs::path(Q9_RUN_DIR) / "data", work / "data", fs::copy_options::recursive);
    fs::copy(fs::path(Q9_RUN_DIR) / "demofont.glf", work / "demofont.glf");
    fs::copy(fs::path(Q9_RUN_DIR) / "vemo.ogg", work / "vemo.ogg");
    // 96 × 54 at 1 fps keeps the two whole runs short.
    const std::string args = "--window --width=96 --height=54 --fps=1 --frames=";
    // The copy is passed as the working directory, so the show reads its assets from there.
    const ShowRun with = runShowProcess(args + (work / "with").string(), "", work.string());
    // The picture is deleted only after the first run has finished.
    fs::remove(work / "data" / "greets.jpg");
    const ShowRun without = runShowProcess(args + (work / "without").string(), "", work.string());
    ASSERT_EQ(with.status, 0) << with.err;
    ASSERT_EQ(without.status, 0) << without.err;
    int compared = 0;
    for (const auto& e : fs::directory_iterator(work / "with")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("frame_", 0) != 0)
            continue;
        const Picture a = loadPicture(e.path()), b = loadPicture(work / "without" / name);
        ASSERT_EQ(a.rgb.size(), b.rgb.size()) << name;
        // Pixel bytes must match exactly, not just closely.
        EXPECT_EQ(a.rgb, b.rgb) << name;
        ++compared;
    }
    // 86 seconds at 1 fps is 86 frames.
    EXPECT_EQ(compared, 86);
    fs::remove_all(work);
}

} // namespace
