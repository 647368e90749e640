// The per-frame driver as a page uses it: loading one update per step, a
// wait for the viewer's start, the show to its end, and playing again.
#include "app/options.h"
#include "app/show_driver.h"
#include "audio/music.h"
#include "gl_fixture.h"
#include "platform/tick_clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
using State = ShowDriver::State;

// Counts presents and hands them on to the capture, which moves the
// virtual clock one frame on after each show frame.
class CountingSink final : public FrameSink {
public:
    explicit CountingSink(Capture& c) : capture(c) {}
    bool beforeSwap() override
    {
        ++presents;
        return capture.beforeSwap();
    }
    void afterSwap() override { capture.afterSwap(); }
    int presents = 0;

private:
    Capture& capture;
};

struct DriverRun {
    platform::ShowClock clock = platform::ShowClock::virtualAt(600000);
    ShowOptions options;
    GlTestWindow w;
    std::unique_ptr<Capture> capture;
    std::unique_ptr<CountingSink> sink;

    // With `framesDir`, every frame is written there as with --frames;
    // `adjust` changes the capture's settings before it opens.
    explicit DriverRun(uint32_t startMs, int width = 64, int height = 36, const std::string& framesDir = "",
                       const std::function<void(CaptureSettings&)>& adjust = {})
        : w(width, height)
    {
        options.startMs = startMs;
        options.width = width;
        options.height = height;
        options.framesDir = framesDir;
        setMusicOffline(&clock);
        std::string error;
        CaptureSettings settings = captureSettings(options);
        if (adjust)
            adjust(settings);
        capture = Capture::open(settings, clock, error);
        sink = std::make_unique<CountingSink>(*capture);
        w.window.setFrameSink(sink.get());
    }
    ~DriverRun()
    {
        w.window.setFrameSink(nullptr);
        setMusicOffline(nullptr);
    }
    int presents() const { return sink->presents; }

    // Steps until the state is no longer `state`; the steps taken.
    int stepWhile(ShowDriver& driver, State state, int limit = 10000)
    {
        int steps = 0;
        while (driver.state() == state && steps < limit) {
            driver.step();
            ++steps;
        }
        return steps;
    }
};
} // namespace

TEST(ShowDriver, WaitsForStartThenPlaysToTheEndAndAgain)
{
    DriverRun run(85500);
    ASSERT_TRUE(run.w.isReady());
    ASSERT_NE(run.capture, nullptr);
    ShowDriver driver(run.w.window, run.clock, *run.capture, run.options, false);

    EXPECT_EQ(run.stepWhile(driver, State::loading), 35) << "one loading update per step, the last with the bar full";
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
    run.stepWhile(driver, State::playing);
    ASSERT_EQ(driver.state(), State::finished);
    EXPECT_TRUE(driver.showEnded());
    EXPECT_EQ(driver.exitStatus(), 0);
    EXPECT_EQ(run.presents() - afterStart, 30) << "half a second of show at 60 frames a second";
    EXPECT_EQ(musicStream, 0u) << "the music stops at the end";

    driver.restart();
    ASSERT_EQ(driver.state(), State::readyToStart);
    driver.start();
    EXPECT_EQ(run.presents(), afterStart + 30) << "playing again shows no loading screen";
    run.stepWhile(driver, State::playing);
    EXPECT_TRUE(driver.showEnded());
    EXPECT_EQ(run.presents(), afterStart + 60);
}

TEST(ShowDriver, StartBeforeLoadingEndsAndRestartWhilePlayingChangeNothing)
{
    DriverRun run(85900);
    ASSERT_TRUE(run.w.isReady());
    ShowDriver driver(run.w.window, run.clock, *run.capture, run.options, false);
    driver.start();
    driver.restart();
    EXPECT_EQ(driver.step(), State::loading);
    run.stepWhile(driver, State::loading);
    driver.restart();
    EXPECT_EQ(driver.state(), State::readyToStart);
    driver.start();
    driver.restart();
    EXPECT_EQ(driver.state(), State::playing);
    run.stepWhile(driver, State::playing);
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
        DriverRun run(85900, 320, 180, dir.string());
        EXPECT_TRUE(run.w.isReady());
        ShowDriver driver(run.w.window, run.clock, *run.capture, run.options, startWhenLoaded);
        run.stepWhile(driver, State::loading);
        if (!startWhenLoaded) {
            EXPECT_EQ(driver.state(), State::readyToStart);
            EXPECT_EQ(run.presents(), 35) << "every loading screen is up before the prompt";
            driver.start();
            EXPECT_EQ(run.presents(), 35);
        }
        run.stepWhile(driver, State::playing);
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
    DriverRun run(startMs, 64, 36, dir.string(), [&](CaptureSettings& s) { s.benchmark = benchmark; });
    WrittenRun out;
    if (!run.w.isReady() || !run.capture)
        return out;
    {
        ShowDriver driver(run.w.window, run.clock, *run.capture, run.options, true);
        run.stepWhile(driver, State::loading);
        run.stepWhile(driver, State::playing);
        EXPECT_TRUE(driver.showEnded()) << driver.failure();
    }
    out.files = filesIn(dir);
    out.showFrames = run.capture->showFramesPresented();
    out.presents = run.presents();
    out.clockAtEnd = run.clock.ticks();
    if (const FrameTimer* t = run.capture->frameTimer())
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
    const size_t glowBare = (glow.showMs.size() + FrameTimer::showFramesPerBareFrame - 1) / FrameTimer::showFramesPerBareFrame;
    EXPECT_EQ(glow.bareMs.size(), glowBare);
    EXPECT_EQ(timed.presents - plain.presents, static_cast<int>(1 + glowBare)) << "each bare frame is presented";
    for (size_t i = 0; i < 15; ++i)
        EXPECT_TRUE(timed.timed[i].showMs.empty() && timed.timed[i].bareMs.empty()) << "segment " << i + 1;
}
