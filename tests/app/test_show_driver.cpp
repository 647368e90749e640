// The per-frame driver as a page uses it: loading one update per step, a
// wait for the viewer's start, the show to its end, and playing again.
#include "app/options.h"
#include "app/show.h"
#include "capture/capture.h"
#include "capture/frame_timer.h"
#include "capture/offline_frames.h"
#include "audio/music.h"
#include "effects/show_random.h"
#include "effects/star_field.h"
#include "effects/wobble_sphere.h"
#include "gl_fixture.h"
#include "platform/tick_clock.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
using State = ShowDriver::State;

// A show as Show::open builds it, on a virtual clock in a hidden window.
struct DriverRun {
    ShowOptions options;
    std::unique_ptr<Show> show;

    // With `framesDir`, every frame is written there as with --frames;
    // `benchmark` times the frames as --benchmark does; `startWhenLoaded`
    // starts the music when loading ends, as the desktop does; `fps` is
    // the virtual frame rate; `drawScenesAhead` as ShowHost's.
    explicit DriverRun(uint32_t startMs, int width = 64, int height = 36, const std::string& framesDir = "",
                       bool benchmark = false, bool startWhenLoaded = false, int fps = 60, bool drawScenesAhead = true)
    {
        options.fps = fps;
        options.startMs = startMs;
        options.width = width;
        options.height = height;
        options.framesDir = framesDir;
        options.benchmark = benchmark;
        ShowHost host;
        host.startWhenLoaded = startWhenLoaded;
        host.virtualClock = true;
        host.drawScenesAhead = drawScenesAhead;
        std::string error;
        show = Show::open(options, host, error);
        EXPECT_NE(show, nullptr) << error;
    }
    bool isReady() const { return show != nullptr; }
    ShowDriver& driver() { return show->driver(); }
    Capture& capture() { return show->capture(); }
    platform::ShowClock& clock() { return show->clock(); }
    int presents() { return show->capture().framesHanded(); }

    // Steps until the state is no longer `state`; the steps taken.
    int stepWhile(State state, int limit = 10000)
    {
        int steps = 0;
        while (driver().state() == state && steps < limit) {
            driver().step();
            ++steps;
        }
        return steps;
    }
};
} // namespace

TEST(ShowDriver, WaitsForStartThenPlaysToTheEndAndAgain)
{
    DriverRun run(85500);
    ASSERT_TRUE(run.isReady());
    ShowDriver& driver = run.driver();

    EXPECT_EQ(run.stepWhile(State::loading), 35) << "one loading update per step, the last with the bar full";
    EXPECT_EQ(run.presents(), 35);
    ASSERT_EQ(driver.state(), State::readyToStart);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(driver.step(), State::readyToStart);
    EXPECT_TRUE(driver.idle());
    EXPECT_EQ(run.presents(), 35) << "nothing is drawn while the page waits for a click";
    EXPECT_EQ(musicStream, 0u) << "no music before the start";

    driver.start();
    EXPECT_EQ(driver.state(), State::playing);
    EXPECT_NE(musicStream, 0u);
    const int afterStart = run.presents();
    EXPECT_EQ(afterStart, 35) << "the music starts on the loading screen already shown";
    run.stepWhile(State::playing);
    ASSERT_EQ(driver.state(), State::finished);
    EXPECT_TRUE(driver.showEnded());
    EXPECT_EQ(driver.exitStatus(), 0);
    EXPECT_EQ(run.presents() - afterStart, 30) << "half a second of show at 60 frames a second";
    EXPECT_EQ(musicStream, 0u) << "the music stops at the end";

    driver.restart();
    ASSERT_EQ(driver.state(), State::readyToStart);
    driver.start();
    EXPECT_EQ(run.presents(), afterStart + 30) << "playing again shows no loading screen";
    run.stepWhile(State::playing);
    EXPECT_TRUE(driver.showEnded());
    EXPECT_EQ(run.presents(), afterStart + 60);
}

TEST(ShowDriver, StartBeforeLoadingEndsAndRestartWhilePlayingChangeNothing)
{
    DriverRun run(85900);
    ASSERT_TRUE(run.isReady());
    ShowDriver& driver = run.driver();
    driver.start();
    driver.restart();
    EXPECT_EQ(driver.step(), State::loading);
    run.stepWhile(State::loading);
    driver.restart();
    EXPECT_EQ(driver.state(), State::readyToStart);
    driver.start();
    driver.restart();
    EXPECT_EQ(driver.state(), State::playing);
    run.stepWhile(State::playing);
    EXPECT_TRUE(driver.showEnded());
}

namespace {
std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The loading screens a show writes with --frames, started at once or, as
// a page does, by start() once it waits.
std::vector<std::string> loadingScreens(bool startWhenLoaded, const std::filesystem::path& dir)
{
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        DriverRun run(85900, 320, 180, dir.string(), false, startWhenLoaded);
        if (!run.isReady())
            return {};
        ShowDriver& driver = run.driver();
        run.stepWhile(State::loading);
        if (!startWhenLoaded) {
            EXPECT_EQ(driver.state(), State::readyToStart);
            EXPECT_EQ(run.presents(), 35) << "every loading screen is up before the prompt";
            driver.start();
            EXPECT_EQ(run.presents(), 35);
        }
        run.stepWhile(State::playing);
        EXPECT_TRUE(driver.showEnded());
    }
    std::vector<std::string> screens;
    char name[32];
    for (int i = 1; std::snprintf(name, sizeof name, "loading_%02d.png", i), std::filesystem::exists(dir / name); ++i)
        screens.push_back(fileBytes(dir / name));
    std::filesystem::remove_all(dir);
    return screens;
}
} // namespace

// A page waiting for the viewer shows the last loading screen, the bar full,
// behind its prompt: the same 35 screens as a show that starts at once.
TEST(ShowDriver, APageWaitsBehindTheFullBar)
{
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "q9_driver_loading";
    const std::vector<std::string> desktop = loadingScreens(true, base / "desktop");
    const std::vector<std::string> page = loadingScreens(false, base / "page");
    ASSERT_EQ(desktop.size(), 35u);
    ASSERT_EQ(page.size(), 35u);
    EXPECT_NE(page[33], page[34]) << "the last update changes the bar";
    for (size_t i = 0; i < page.size(); ++i)
        EXPECT_TRUE(page[i] == desktop[i]) << "loading screen " << i + 1 << " differs";
}

namespace {
namespace fs = std::filesystem;

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

struct WrittenRun {
    std::map<std::string, std::string> files;
    int showFrames = 0;
    int presents = 0;
    uint32_t clockAtEnd = 0;
    std::vector<SegmentTimes> timed; // empty unless benchmarking
};

// The show from `startMs` to its end at 64 x 36 with its frames written to
// `dir`, timed as the benchmark times it when `benchmark`.
WrittenRun playWritten(uint32_t startMs, const fs::path& dir, bool benchmark)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    DriverRun run(startMs, 64, 36, dir.string(), benchmark, true);
    WrittenRun out;
    if (!run.isReady())
        return out;
    run.stepWhile(State::loading);
    run.stepWhile(State::playing);
    EXPECT_TRUE(run.driver().showEnded()) << run.driver().failure();
    out.files = filesIn(dir);
    out.showFrames = run.capture().showFramesPresented();
    out.presents = run.presents();
    out.clockAtEnd = run.clock().ticks();
    if (const FrameTimer* t = run.capture().frameTimer())
        out.timed = t->segments();
    fs::remove_all(dir);
    return out;
}
} // namespace

// The benchmark's bare frames are presented between show frames, each after
// the frame that asked for it, yet the show sees none of them: the same
// frames at the same show times, the same pictures, the same clock at the end.
TEST(ShowDriver, BenchmarkBareFramesLeaveTheShowsFramesAsTheyWere)
{
    // Three frames of the wobbling sphere, then the glowing model to the end.
    const uint32_t start = 79950;
    const fs::path tmp = fs::temp_directory_path() / ("q9_bare_" + std::to_string(::getpid()));
    const WrittenRun plain = playWritten(start, tmp / "plain", false);
    const WrittenRun timed = playWritten(start, tmp / "timed", true);
    fs::remove_all(tmp);

    const int expectedFrames = offlineFrameCount(start, 86000, 60);
    ASSERT_EQ(plain.showFrames, expectedFrames);
    EXPECT_EQ(timed.showFrames, expectedFrames) << "a bare frame was counted as a show frame";
    EXPECT_EQ(timed.clockAtEnd, plain.clockAtEnd) << "a bare frame moved the show clock";
    ASSERT_EQ(timed.files.size(), plain.files.size());
    int differing = 0;
    for (const auto& [name, bytes] : plain.files) {
        const auto other = timed.files.find(name);
        ASSERT_NE(other, timed.files.end()) << name << " was not written";
        differing += other->second != bytes;
    }
    EXPECT_EQ(differing, 0) << "of " << plain.files.size() << " files";

    ASSERT_EQ(timed.timed.size(), 17u);
    const SegmentTimes& sphere = timed.timed[15];
    const SegmentTimes& glow = timed.timed[16];
    EXPECT_EQ(sphere.showMs.size(), 3u);
    EXPECT_EQ(sphere.bareMs.size(), 1u) << "the short segment has its own bare frame";
    EXPECT_EQ(glow.showMs.size(), static_cast<size_t>(expectedFrames - 3));
    const size_t glowBare =
        (glow.showMs.size() + FrameTimer::showFramesPerBareFrame - 1) / FrameTimer::showFramesPerBareFrame;
    EXPECT_EQ(glow.bareMs.size(), glowBare);
    EXPECT_EQ(timed.presents - plain.presents, static_cast<int>(1 + glowBare)) << "each bare frame is presented";
    for (size_t i = 0; i < 15; ++i)
        EXPECT_TRUE(timed.timed[i].showMs.empty() && timed.timed[i].bareMs.empty()) << "segment " << i + 1;
}

// Playing again plays the same show: what the scenes keep between frames
// (the stars moved in place, their step clock, the wobble's background
// level, the random sequence, the blending the loading screen leaves on)
// stands as at the first play. From the star field's last 2.6 s (the stars
// born again there are seen) to the end, at 5 frames a second; each play
// starts with the clock at the same tick, as the wobble takes its phase
// from the machine's uptime.
TEST(ShowDriver, PlayingAgainDrawsTheSameFrames)
{
    const uint32_t start = 41400;
    const fs::path dir = fs::temp_directory_path() / ("q9_again_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::map<std::string, std::string> files;
    int perPlay = 0;
    {
        DriverRun run(start, 64, 36, dir.string(), false, false, 5);
        ASSERT_TRUE(run.isReady());
        run.stepWhile(State::loading);
        ASSERT_EQ(run.driver().state(), State::readyToStart);
        const uint32_t startTick = run.clock().ticks();
        run.driver().start();
        run.stepWhile(State::playing);
        perPlay = run.capture().showFramesPresented();
        ASSERT_EQ(perPlay, offlineFrameCount(start, 86000, 5));
        run.driver().restart();
        run.clock().setTicks(startTick);
        run.driver().start();
        run.stepWhile(State::playing);
        EXPECT_TRUE(run.driver().showEnded());
        ASSERT_EQ(run.capture().showFramesPresented(), 2 * perPlay);
        files = filesIn(dir);
    }
    fs::remove_all(dir);

    std::vector<int> differing;
    char first[32], again[32];
    for (int k = 0; k < perPlay; ++k) {
        std::snprintf(first, sizeof first, "frame_%06d.png", k);
        std::snprintf(again, sizeof again, "frame_%06d.png", k + perPlay);
        ASSERT_TRUE(files.count(first) && files.count(again)) << first << " or " << again << " missing";
        if (files[first] != files[again])
            differing.push_back(k);
    }
    EXPECT_TRUE(differing.empty()) << differing.size() << " of " << perPlay << " frames differ, the first at show time "
                                   << start + offlineFrameTime(differing.empty() ? 0 : differing.front(), 5);
}

// A page draws every scene once before the viewer starts the show (a
// browser then compiles and uploads what each needs, behind the loading
// screen): the show then draws as if it had not. The star field and the
// wobble would show any trace of it.
TEST(ShowDriver, ScenesDrawnAheadLeaveTheShowsFramesAsTheyWere)
{
    const uint32_t start = 41400;
    std::map<std::string, std::string> frames[2];
    for (const bool ahead : {true, false}) {
        // Both plays start from what the process's scenes kept at its start.
        resetShowRand();
        lastStarStep = 0;
        backgroundLevel = 0.0f;
        const fs::path dir = fs::temp_directory_path() / ("q9_ahead_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            DriverRun run(start, 64, 36, dir.string(), false, false, 5, ahead);
            ASSERT_TRUE(run.isReady());
            run.stepWhile(State::loading);
            ASSERT_EQ(run.driver().state(), State::readyToStart);
            run.driver().start();
            run.stepWhile(State::playing);
            EXPECT_TRUE(run.driver().showEnded());
        }
        for (auto& [name, bytes] : filesIn(dir))
            if (name.rfind("frame_", 0) == 0)
                frames[ahead ? 0 : 1][name] = bytes;
        fs::remove_all(dir);
    }
    ASSERT_EQ(frames[0].size(), static_cast<size_t>(offlineFrameCount(start, 86000, 5)));
    ASSERT_EQ(frames[0].size(), frames[1].size());
    std::vector<std::string> differing;
    for (const auto& [name, bytes] : frames[0])
        if (frames[1][name] != bytes)
            differing.push_back(name);
    EXPECT_TRUE(differing.empty()) << differing.size() << " frames differ, the first " << differing.front();
}

// The frame log lists the frames the viewer got: a frame whose present was
// refused (the window asked to quit) is not among them.
TEST(ShowDriver, FrameLogListsOnlyPresentedFrames)
{
    const fs::path log = fs::temp_directory_path() / ("q9_frame_log_" + std::to_string(::getpid()));
    ASSERT_EQ(setenv("Q9_FRAME_LOG", log.c_str(), 1), 0);
    int presented = 0;
    {
        DriverRun run(80000, 64, 36, "", false, true);
        ASSERT_TRUE(run.isReady());
        run.stepWhile(State::loading);
        for (int i = 0; i < 5; ++i)
            run.driver().step();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&quit), 1);
        run.stepWhile(State::playing);
        EXPECT_FALSE(run.driver().showEnded());
        presented = run.capture().showFramesPresented();
    }
    unsetenv("Q9_FRAME_LOG");
    std::ifstream in(log);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    fs::remove(log);
    EXPECT_EQ(presented, 5);
    EXPECT_EQ(lines, presented);
}
