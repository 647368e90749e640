// The live show on a real X server (Xvfb), whose swaps never wait for a
// display: it must still present about 60 frames a second (Xvfb reports no
// refresh rate). The frames are counted from outside the program, by
// Mesa's llvmpipe: its HUD, set to update every frame, writes the rate
// that one frame's interval gives, one line per presented frame.
#include "show_process.h"
#include "xvfb_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;

// The intervals, in seconds, of the frames in a HUD dump; a line still
// being written is left out.
std::vector<double> frameIntervals(const fs::path& dump)
{
    std::ifstream in(dump);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.erase(text.find_last_of('\n') + 1);
    std::istringstream lines(text);
    std::vector<double> intervals;
    for (double fps = 0; lines >> fps;)
        if (fps > 0)
            intervals.push_back(1 / fps);
    return intervals;
}

TEST(LiveFrameRate, XvfbShowPresentsAtTheRefreshRate)
{
    if (!commandExists("Xvfb"))
        GTEST_SKIP() << "needs Xvfb (./bootstrap.sh test installs it)";
    XvfbServer server(320, 240);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const fs::path hud = fs::temp_directory_path() / ("q9_hud_" + std::to_string(::getpid()));
    fs::remove_all(hud);
    fs::create_directories(hud);
    const fs::path dump = hud / "fps";

    // The first retro picture: cheap to draw, so even a busy machine could
    // draw it hundreds of times a second.
    ShowChild show({"--window", "--width=160", "--height=90", "--start=2000"},
                   {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY", "GALLIUM_HUD=fps",
                    "GALLIUM_HUD_PERIOD=0", "GALLIUM_HUD_VISIBLE=false", "GALLIUM_HUD_DUMP_DIR=" + hud.string()});
    ASSERT_TRUE(show.started());
    // Loading presents a few dozen frames; the last 300 are the show's.
    constexpr size_t wanted = 420, counted = 300;
    std::vector<double> intervals;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::minutes(3);
    bool dumped = true;
    while (intervals.size() < wanted && !show.exited() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        intervals = frameIntervals(dump);
        // Mesa opens the dump with the first GL context.
        dumped = fs::exists(dump);
        if (!dumped && std::chrono::steady_clock::now() > start + std::chrono::seconds(30))
            break;
    }
    const bool ranOn = !show.exited();
    const std::string err = show.err();
    fs::remove_all(hud);
    if (!dumped && ranOn)
        GTEST_SKIP() << "no frame counts from Mesa's HUD: the GL driver is not a Gallium one";
    ASSERT_TRUE(ranOn) << "the show ended early\n" << err;
    ASSERT_GE(intervals.size(), wanted) << "too few frames in 3 minutes\n" << err;

    const std::vector<double> shown(intervals.end() - counted, intervals.end());
    std::vector<double> sorted = shown;
    std::nth_element(sorted.begin(), sorted.begin() + counted / 2, sorted.end());
    const double typicalFps = 1 / sorted[counted / 2];
    const double meanFps = counted / std::accumulate(shown.begin(), shown.end(), 0.0);
    // Unpaced, the show draws thousands of frames a second here. A busy
    // machine stalls the show now and then, which lowers the mean (by a
    // third under a load of 7 on 2 cores) but not the typical frame; bursts
    // to catch up would raise the mean.
    EXPECT_GE(typicalFps, 54) << "mean " << meanFps;
    EXPECT_LE(typicalFps, 66) << "mean " << meanFps;
    EXPECT_LE(meanFps, 66) << "typical " << typicalFps;
}
} // namespace
