// --supersample: the box filter (capture/box_filter), and the show drawn
// larger with each frame reduced by it: smoother line edges, the same light;
// the options and sizes it refuses.
#include "app/options.h"
#include "app/show.h"
#include "capture/box_filter.h"
#include "capture/capture.h"
#include "picture_file.h"
#include "show_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

namespace {
namespace fs = std::filesystem;

// reduceBoxFilter reads a (w*f) x (h*f) RGBA picture and writes w x h. A factor-2 block
// {0,255,255,0} sums to 510 and averages 127.5, which becomes 128. A factor-3 block of three 9s
// sums to 27, which gives 3.
TEST(BoxFilter, EachOutputPixelIsTheRoundedMeanOfItsBlock)
{
    struct Case {
        int factor;
        std::vector<uint8_t> block; // one channel of one factor x factor block
        uint8_t mean;
    };
    const Case cases[] = {
        {1, {200}, 200},
        {2, {0, 255, 255, 0}, 128}, // 127.5 rounds up
        {2, {0, 0, 0, 1}, 0},       // 0.25 rounds down
        {3, {9, 9, 9, 0, 0, 0, 0, 0, 0}, 3},
        {4, std::vector<uint8_t>(16, 255), 255},
    };
    for (const Case& c : cases) {
        // Two output pixels side by side: the case's block, then a black one,
        // so a filter reading across blocks shows.
        const int w = 2, h = 1, f = c.factor;
        // The input row stride is w*f pixels, so the block fills the first f columns of the first
        // f rows, and the second output pixel's block stays zero.
        std::vector<uint8_t> in(static_cast<size_t>(w * f) * (h * f) * 4, 0);
        for (int y = 0; y < f; ++y)
            for (int x = 0; x < f; ++x)
                for (int ch = 0; ch < 4; ++ch)
                    in[(static_cast<size_t>(y) * w * f + x) * 4 + ch] = c.block[static_cast<size_t>(y * f + x)];
        // Pre-filled with 77 so that an output byte the filter never writes fails both checks.
        std::vector<uint8_t> out(static_cast<size_t>(w * h) * 4, 77);
        reduceBoxFilter(in.data(), w, h, f, out.data());
        for (int ch = 0; ch < 4; ++ch) {
            EXPECT_EQ(out[static_cast<size_t>(ch)], c.mean) << "factor " << f << " channel " << ch;
            EXPECT_EQ(out[static_cast<size_t>(4 + ch)], 0) << "factor " << f << " channel " << ch;
        }
    }
}

struct LitStats {
    // A pixel is lit when any channel is non-zero. Edges that are part covered after reduction add
    // intermediate brightest-channel values here.
    std::set<int> levels; // distinct brightest-channel values of lit pixels
    double light = 0.0;   // sum of all channels over lit pixels
    long lit = 0;
};

LitStats litStats(const fs::path& png)
{
    LitStats s;
    const Picture p = loadPicture(png);
    for (size_t i = 0; i < p.rgb.size(); i += 3) {
        const int top = std::max({p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]});
        if (top == 0)
            continue;
        s.levels.insert(top);
        s.light += p.rgb[i] + p.rgb[i + 1] + p.rgb[i + 2];
        ++s.lit;
    }
    return s;
}

// The first ring tunnel at 14 s: thin dashed lines on black.
TEST(Supersampling, RingTunnelEdgesAreSmoothAndKeepTheirLight)
{
    const fs::path dir = fs::temp_directory_path() / ("q9_supersample_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    LitStats stats[2];
    // Each factor renders into its own subfolder; at fps 1 only frame_000000.png is compared.
    for (int factor : {1, 2}) {
        const fs::path out = dir / std::to_string(factor);
        const ShowRun r =
            runShowProcess("--window --width=640 --height=360 --fps=1 --start=14000 --frames=" + out.string() +
                           " --supersample=" + std::to_string(factor));
        ASSERT_EQ(r.status, 0) << r.err;
        stats[factor - 1] = litStats(out / "frame_000000.png");
    }
    const LitStats& plain = stats[0];
    const LitStats& smooth = stats[1];
    ASSERT_GT(plain.lit, 300) << "no tunnel in the plain frame";
    // Plain lines show at most 6 distinct levels. Smoothing must triple that, light more pixels,
    // and keep the summed light within 25 percent.
    EXPECT_LE(plain.levels.size(), 6u);
    EXPECT_GE(smooth.levels.size(), 3 * plain.levels.size()) << "edges are not smoothed";
    EXPECT_GT(smooth.lit, plain.lit) << "partly covered pixels along the edges";
    EXPECT_NEAR(smooth.light / plain.light, 1.0, 0.25);
    fs::remove_all(dir);
}

TEST(Supersampling, SizesTheDriverCannotDrawAreRefusedWithTheLargestFactorThatFits)
{
    const fs::path dir = fs::temp_directory_path() / ("q9_supersize_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // llvmpipe and most GPUs draw up to 16384 pixels a side: 4 x 5000 does
    // not fit, 3 x 5000 does.
    const ShowRun r = runShowProcess("--width=5000 --height=100 --supersample=4 --frames=" + dir.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--supersample=4"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the largest factor that fits is 3"), std::string::npos) << r.err;
    // The output folder must not exist, so the refusal comes before any frame folder is made.
    EXPECT_FALSE(fs::exists(dir)) << "nothing is written before the refusal";
}

TEST(SupersamplingOptions, FactorsAndQualitiesOutsideTheirRangesAreRefused)
{
    struct Case {
        std::vector<std::string> args;
        const char* says; // nullptr: accepted
    };
    const Case cases[] = {
        {{"q9", "--frames=f", "--supersample=4"}, nullptr},
        {{"q9", "--record=a.mp4", "--supersample=1", "--quality=0"}, nullptr},
        {{"q9", "--record=a.mp4", "--quality=100"}, nullptr},
        {{"q9", "--frames=f", "--supersample=0"}, "--supersample takes"},
        {{"q9", "--frames=f", "--supersample=5"}, "--supersample takes"},
        {{"q9", "--frames=f", "--supersample=two"}, "--supersample takes"},
        {{"q9", "--supersample=2"}, "--supersample only works with --record or --frames"},
        {{"q9", "--benchmark", "--supersample=2"}, "--supersample only works with --record or --frames"},
        {{"q9", "--record=a.mp4", "--quality=101"}, "--quality takes"},
        {{"q9", "--record=a.mp4", "--quality=-1"}, "--quality takes"},
        {{"q9", "--frames=f", "--quality=50"}, "--quality only works with --record"},
    };
    // scanArguments only parses; each case checks the error text alone, and c.args[1] labels the
    // failure.
    for (const Case& c : cases) {
        const ShowOptions o = scanArguments(c.args);
        if (!c.says) {
            EXPECT_TRUE(o.error.empty()) << c.args[1] << ": " << o.error;
        } else {
            EXPECT_NE(o.error.find(c.says), std::string::npos) << c.args[1] << " " << c.args.back() << ": " << o.error;
        }
    }
    const ShowOptions four = scanArguments({"q9", "--frames=f", "--supersample=4"});
    EXPECT_EQ(four.supersample, 4);
    // drawnSize scales by the factor: 640 * 4 = 2560.
    EXPECT_EQ(Capture::drawnSize(640, captureSettings(four)), 2560);
}

TEST(SupersamplingOptions, RefusedBeforeAnyWindow)
{
    // An unknown SDL video driver would make opening any window fail. Finding no "GLWindow" text
    // shows the bad factor is refused first.
    const ShowRun r = runShowProcess("--supersample=9 --record=/tmp/q9-never.mp4", "SDL_VIDEODRIVER=q9-no-such-driver");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--supersample takes"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("GLWindow"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("/tmp/q9-never.mp4"));
}

} // namespace
