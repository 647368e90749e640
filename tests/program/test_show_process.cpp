/*
 * Runs the show as a child process through runShowProcess and checks what a viewer or script gets
 * back from it. The tests cover the PNG frames of an offline run, the frame log and per-segment
 * report of a benchmark run, and the exit status and messages for bad or odd command lines.
 * freshDir gives each test a temporary path named with the process id and cleared of leftovers.
 * meanColour reduces one written frame to its average colour. reportRow picks a segment's row out
 * of the printed report, and its columns are read counting from the end. Each test removes the
 * files it made.
 */
#include "picture_file.h"
#include "show_process.h"

#include "report_rows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {
namespace fs = std::filesystem;

fs::path freshDir(const char* name)
{
    // The pid keeps test processes running at once apart; the directory is only cleared here, not
    // created.
    const fs::path dir = fs::temp_directory_path() / (std::string("q9_") + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

// Mean colour of a PNG, as 0..255 per channel.
std::array<double, 3> meanColour(const fs::path& png)
{
    const Picture p = loadPicture(png);
    // A picture that failed to load gives -1 per channel, which no EXPECT_NEAR on 0..255 values
    // can accept.
    if (p.rgb.empty())
        return {-1, -1, -1};
    std::array<double, 3> sum{};
    // rgb is packed three bytes per pixel, so i steps by 3 and each sum is later divided by the
    // w*h pixel count.
    for (size_t i = 0; i < p.rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            sum[c] += p.rgb[i + c];
    for (double& v : sum)
        v /= static_cast<double>(p.w) * p.h;
    return sum;
}

TEST(ShowProcess, OfflineRunWritesEveryFrameAndTheFade)
{
    const fs::path dir = freshDir("frames2");
    const ShowRun r = runShowProcess("--window --width=64 --height=36 --fps=2 --frames=" + dir.string());
    ASSERT_EQ(r.status, 0) << r.err;
    int frames = 0;
    for (const auto& e : fs::directory_iterator(dir))
        frames += e.path().filename().string().rfind("frame_", 0) == 0;
    // At 2 fps a frame falls every 500 ms: 85500 / 500 + 1 = 172 frames, numbered 000000 to
    // 000171.
    EXPECT_EQ(frames, 172); // 0 to 85500 ms
    EXPECT_TRUE(fs::exists(dir / "frame_000171.png"));
    EXPECT_FALSE(fs::exists(dir / "frame_000172.png"));
    // Frame 2 is show time 1000 ms: half way through the fade, the same everywhere.
    const auto c = meanColour(dir / "frame_000002.png");
    EXPECT_NEAR(c[0], 0.24 * 255, 1.5);
    EXPECT_NEAR(c[1], 0.22 * 255, 1.5);
    EXPECT_NEAR(c[2], 0.425 * 255, 1.5);
    fs::remove_all(dir);
}

// The benchmark's bare frames fall among the show's own: the frames
// presented keep their show times, and each segment played is compared with
// bare frames of its own, a short one included.
TEST(ShowProcess, BenchmarkComparesEachSegmentWithBareFramesOfItsOwn)
{
    const fs::path log = freshDir("bench_log");
    const ShowRun r = runShowProcess("--window --width=64 --height=36 --fps=10 --start=79000 --benchmark",
                                     "Q9_FRAME_LOG=" + log.string());
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(log);
    std::vector<uint32_t> shown;
    long long ns = 0;
    // Each log line is a nanosecond time followed by the show time in ms; only the ms are kept.
    for (uint32_t ms = 0; in >> ns >> ms;)
        shown.push_back(ms);
    fs::remove(log);
    // (86000 - 79000) / 100 = 70 frames, 100 ms apart at 10 fps.
    ASSERT_EQ(shown.size(), 70u) << "79 s to 86 s at 10 frames a second";
    for (size_t k = 0; k < shown.size(); ++k)
        ASSERT_EQ(shown[k], 79000 + 100 * k) << "frame " << k;

    // seg scene... frames mean_ms p99_ms fps typ_ms bare_n bare_ms x_bare cpu_ms, from the end
    struct Played {
        const char* segment;
        int frames;
        int bareFrames;
    };
    // The frames of segments 16 and 17 add up to 10 + 60 = 70, every frame logged above.
    for (const Played& p : {Played{"16", 10, 3}, Played{"17", 60, 15}}) {
        const std::vector<std::string> row = reportRow(r.out, p.segment);
        ASSERT_GE(row.size(), 11u) << r.out;
        const size_t n = row.size();
        // The last nine columns are frames, mean_ms, p99_ms, fps, typ_ms, bare_n, bare_ms, x_bare
        // and cpu_ms, so frames sits at n - 9.
        EXPECT_EQ(std::stoi(row[n - 9]), p.frames) << r.out;
        EXPECT_EQ(std::stoi(row[n - 4]), p.bareFrames) << r.out;
        const double typical = std::stod(row[n - 5]), bare = std::stod(row[n - 3]), ratio = std::stod(row[n - 2]);
        ASSERT_GT(bare, 0.0) << r.out;
        // Within what printing each to its decimals can change.
        EXPECT_NEAR(ratio, typical / bare, 0.0051 + ratio * (0.0006 / bare + 0.0006 / typical)) << r.out;
        EXPECT_GT(std::stod(row[n - 1]), 0.0) << "no CPU time measured\n" << r.out;
    }
    for (int s = 1; s <= 15; ++s) {
        const std::vector<std::string> row = reportRow(r.out, std::to_string(s));
        ASSERT_GE(row.size(), 2u) << r.out;
        // Segments 1 to 15 end before 79 s; their x_bare column is "-".
        EXPECT_EQ(row[row.size() - 2], "-") << "segment " << s << " was not played\n" << r.out;
    }
    // Linux tells each thread's time running and waiting for a processor.
    EXPECT_NE(r.out.find("processors over the bare frames: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("loading "), std::string::npos) << r.out;
}

struct StatusCase {
    const char* name;
    const char* args;
    const char* env;
    int status;
    // Searched in stderr and stdout together, so text that goes to stdout, such as help, also
    // matches.
    const char* stderrHas;
};

// Lets gtest name a failing case by its name rather than dumping the struct's bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class ShowProcessStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ShowProcessStatus, ExitsWithTheRightStatusAndMessage)
{
    const StatusCase& c = GetParam();
    const ShowRun r = runShowProcess(c.args, c.env);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE((r.err + r.out).find(c.stderrHas), std::string::npos) << r.err << r.out;
}

// The generator turns each case's name into the test's name, so names must be unique and valid
// identifiers. In widthNotANumber, "abc" ends up as width 0 beside the default height 1080.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShowProcessStatus,
    ::testing::Values(
        StatusCase{"widthNotANumber", "--window --width=abc", "", 1,
                   "GLWindow::GLWindow: Invalid window size 0 x 1080"},
        StatusCase{"negativeHeight", "--window --width=640 --height=-5", "", 1,
                   "GLWindow::GLWindow: Invalid window size 640 x -5"},
        StatusCase{"help", "--help", "", 0, "Escape ends the show"},
        StatusCase{"version", "--version", "", 0, "Quorblestration 9 "},
        StatusCase{"badFps", "--frames=/tmp/x --fps=0", "", 1, "not '0'\nTry 'quorblestration9 --help'.\n"},
        StatusCase{"unknownOptionPlaysOn", "--bogus --window --width=32 --height=18 --fps=1 --start=86000 --benchmark",
                   "", 0, "quorblestration9: unknown option '--bogus' ignored (see --help)\n"},
        StatusCase{"noDisplay", "--window --width=64 --height=36", "SDL_VIDEODRIVER=x11 DISPLAY=:97", 1,
                   "GLWindow::GLWindow: Unable to register window class"}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// Outputs that contradict each other or hold no frame are refused before a
// window opens, and nothing is written.
TEST(ShowProcess, ContradictoryOutputsAreRefusedAndWriteNothing)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("q9_refused_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const std::string frames = (dir / "frames").string(), video = (dir / "show.mp4").string();
    const std::pair<std::string, const char*> cases[] = {
        {"--benchmark --frames=" + frames, "--benchmark times the show and writes nothing"},
        {"--benchmark --record=" + video, "--benchmark times the show and writes nothing"},
        {"--start=86000 --record=" + video, "leaves no frame to write"},
        {"--start=86000 --frames=" + frames, "leaves no frame to write"},
    };
    for (const auto& [args, says] : cases) {
        // With a video driver that does not exist, any attempt at a window would fail with a
        // GLWindow message, which the check below looks for.
        const ShowRun r =
            runShowProcess("--window --width=64 --height=36 " + args, "SDL_VIDEODRIVER=q9-no-such-driver");
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.err.find(says), std::string::npos) << args << ": " << r.err;
        EXPECT_EQ(r.err.find("GLWindow"), std::string::npos) << "a window was tried: " << r.err;
        // An empty directory shows that neither the frames directory nor show.mp4 was created.
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << args << " left something behind";
    }
    std::filesystem::remove_all(dir);
}

} // namespace
