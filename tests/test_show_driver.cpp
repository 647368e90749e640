// The per-frame driver as a page uses it: loading one update per step, a
// wait for the viewer's start, the show to its end, and playing again.
#include "app/options.h"
#include "app/show_driver.h"
#include "audio/music.h"
#include "gl_test_support.h"
#include "platform/tick_clock.h"

#include <gtest/gtest.h>

namespace {
using State = ShowDriver::State;

// Counts presents and hands them on to the capture, which moves the
// virtual clock one frame on after each show frame.
class CountingSink final : public FrameSink {
public:
    // Keeps a reference: the capture must outlive the sink.
    explicit CountingSink(Capture& c) : capture(c) {}
    bool beforeSwap() override
    {
        // Every present is counted, including loading-screen frames.
        ++presents;
        return capture.beforeSwap();
    }
    void afterSwap() override { capture.afterSwap(); }
    int presents = 0;

private:
    Capture& capture;
};

struct DriverRun {
    // A virtual clock, so time moves only as the capture advances it a frame at a time.
    platform::ShowClock clock = platform::ShowClock::virtualAt(600000);
    ShowOptions options;
    GlTestWindow w{64, 36};
    std::unique_ptr<Capture> capture;
    std::unique_ptr<CountingSink> sink;

    // Order matters: startMs is set before captureSettings reads the options, and music is bound
    // to the clock before the capture opens.
    explicit DriverRun(uint32_t startMs)
    {
        options.startMs = startMs;
        setMusicOffline(&clock);
        std::string error;
        capture = Capture::open(captureSettings(options), clock, error);
        sink = std::make_unique<CountingSink>(*capture);
        w.window.setFrameSink(sink.get());
    }
    // The sink is destroyed before the window, so the window must drop its pointer first; music is
    // unbound so later tests don't reach this clock.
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
    // Starting at 85500 ms leaves half a second before the show ends, 30 frames at 60 fps.
    DriverRun run(85500);
    ASSERT_TRUE(run.w.isReady());
    ASSERT_NE(run.capture, nullptr);
    ShowDriver driver(run.w.window, run.clock, *run.capture, run.options, false);

    EXPECT_EQ(run.stepWhile(driver, State::loading), 34) << "one loading update per step";
    EXPECT_EQ(run.presents(), 34);
    ASSERT_EQ(driver.state(), State::readyToStart);
    // Waiting for the click steps without presenting anything.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(driver.step(), State::readyToStart);
    EXPECT_TRUE(driver.idle());
    EXPECT_EQ(run.presents(), 34) << "nothing is drawn while the page waits for a click";
    EXPECT_EQ(musicStream, 0u) << "no music before the start";

    driver.start();
    EXPECT_EQ(driver.state(), State::playing);
    EXPECT_NE(musicStream, 0u);
    const int afterStart = run.presents(); // the present between loading and music, and the last update
    EXPECT_EQ(afterStart, 36);
    run.stepWhile(driver, State::playing);
    ASSERT_EQ(driver.state(), State::finished);
    EXPECT_TRUE(driver.showEnded());
    EXPECT_EQ(driver.exitStatus(), 0);
    EXPECT_EQ(run.presents() - afterStart, 30) << "half a second of show at 60 frames a second";
    EXPECT_EQ(musicStream, 0u) << "the music stops at the end";

    // Restart goes straight back to readyToStart; assets stay loaded.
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
    // Start and restart during loading are ignored, and so is restart while playing; only start
    // after loading moves on.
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
