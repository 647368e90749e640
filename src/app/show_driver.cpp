#include "app/show_driver.h"

#include "app/options.h"
#include "app/scene_warm_up.h"
#include "app/schedule.h"
#include "audio/music.h"
#include "capture/capture.h"
#include "capture/offline_frames.h"
#include "gfx/shader_programs.h"
#include "platform/data_files.h"
#include "platform/show_files.h"
#include "platform/tick_clock.h"
#include "window/gl_window.h"

namespace {
constexpr const char* musicFile = showfiles::music;
// A loading warning stays readable this long; the show clock runs on.
constexpr uint32_t warningMs = 2000;
} // namespace

ShowDriver::ShowDriver(GLWindow& w, platform::ShowClock& c, Capture& cap, const ShowOptions& o, bool startWhenLoaded)
    : window(w), clock(c), capture(cap), options(o), autoStart(startWhenLoaded),
      loading(w, assets, caption, w.width(), w.height(), cap.loadingTimeline()),
      music(c.virtualTime() ? MusicMode::offline : MusicMode::live)
{
    window.setFrameSink(&capture);
}

ShowDriver::~ShowDriver() { window.setFrameSink(nullptr); }

ShowDriver::State ShowDriver::step(std::optional<int64_t> seenNs)
{
    waited = false;
    switch (current) {
    case State::loading: stepLoading(); break;
    case State::readyToStart: waited = true; break;
    case State::playing: stepPlaying(seenNs); break;
    case State::finished: break;
    }
    return current;
}

void ShowDriver::stepLoading()
{
    if (!loading.done() && !loadNext())
        return;
    if (!prepareMusic(musicFile))
        return;
    // While the viewer has yet to start it, the show draws each scene once
    // out of sight; behind the prompt the bar is full. (A warning drawn
    // there stays up until the viewer starts the show.)
    if (!autoStart) {
        if (warmUp)
            warmUpScenes(assets, clock.ticks());
        if (takeShaderError()) {
            finish(false, 1);
            return;
        }
        finishLoadingScreen(window, assets);
    }
    current = State::readyToStart;
    if (autoStart)
        start();
}

bool ShowDriver::loadNext()
{
    for (const char* file : loading.nextFiles()) {
        if (file && !platform::dataFileArrived(file)) {
            waited = true;
            return false;
        }
    }
    loading.step();
    if (takeShaderError()) {
        finish(false, 1);
        return false;
    }
    // A host that waits for the viewer readies the music from the next
    // frame on, while the "Music..." screen is seen.
    return loading.done() && autoStart;
}

void ShowDriver::start()
{
    if (current != State::readyToStart)
        return;
    const bool first = !firstPlay;
    if (first)
        firstPlay = takeSceneState(assets);
    else
        putBackSceneState(*firstPlay, assets);
    // Started as soon as it has loaded, the show makes its last loading
    // update after the music has started; a host that waited for the
    // viewer made it before the prompt.
    const bool lastUpdate = first && autoStart;
    if (lastUpdate) {
        capture.setPhase(Capture::Phase::between);
        window.presentAndPump();
    }
    window.startMusic(musicFile, static_cast<float>(options.startMs / 1000.0));
    timer.emplace(clock, options.startMs);
    capture.musicStarted();
    holding = false;
    if (lastUpdate) {
        capture.setPhase(Capture::Phase::loading);
        if (finishLoadingScreen(window, assets) != 0) {
            if (clock.virtualTime()) {
                clock.sleep(warningMs);
            } else {
                holding = true;
                holdUntil = clock.ticks() + warningMs;
            }
        }
    }
    if (!holding)
        beginShowFrames();
    frames.emplace(window, assets, clock, *timer);
    current = State::playing;
}

void ShowDriver::stepPlaying(std::optional<int64_t> seenNs)
{
    if (holding) {
        if (static_cast<int32_t>(clock.ticks() - holdUntil) < 0) {
            waited = true;
            return;
        }
        holding = false;
        beginShowFrames();
    }
    const std::optional<LoopEnd> end = frames->step(seenNs);
    if (!end) {
        // A frame refused (quit, or an output that failed) was never presented.
        if (!window.quitRequested())
            showFramePresented();
        capture.betweenShowFrames(window);
        return;
    }
    if (*end == LoopEnd::shaderError)
        finish(false, 1);
    else
        finish(*end == LoopEnd::showEnded, 0);
}

void ShowDriver::beginShowFrames()
{
    capture.setPhase(Capture::Phase::show);
    framesShown = 0;
}

void ShowDriver::showFramePresented()
{
    capture.showFramePresented(frames->lastShowTime());
    ++framesShown;
    // Frame n is due offlineFrameTime(n) after the first: the clock steps
    // there from the last frame's tick (nothing else moves it meanwhile).
    if (clock.virtualTime())
        clock.setTicks(clock.ticks() + offlineFrameTime(framesShown, options.fps) -
                       offlineFrameTime(framesShown - 1, options.fps));
}

void ShowDriver::finish(bool playedToEnd, int exitStatus)
{
    status = exitStatus;
    if (!capture.finish(playedToEnd, captureError))
        status = 1;
    stopMusic();
    ended = playedToEnd && status == 0;
    current = State::finished;
}

void ShowDriver::restart()
{
    if (current != State::finished || !loading.done())
        return; // a show that failed while loading has nothing to play
    frames.reset();
    timer.reset();
    status = 0;
    ended = false;
    captureError.clear();
    current = State::readyToStart;
}
