#include "capture/capture.h"

#include "app/options.h"
#include "app/schedule.h"
#include "platform/gl.h"
#include "platform/png_writer.h"
#include "platform/tick_clock.h"
#include "window/gl_window.h"

#include <chrono>
#include <cstdio>

namespace {
constexpr int bareFramesMeasured = 240;
}

uint32_t offlineFrameTime(int frameIndex, int fps)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(frameIndex) * 1000u / static_cast<uint64_t>(fps));
}

int offlineFrameCount(uint32_t startMs, int fps)
{
    int k = 0;
    while (startMs + offlineFrameTime(k, fps) < showEndMs)
        ++k;
    return k;
}

Capture::Capture(platform::ShowClock& clock_, const ShowOptions& o)
    : clock(clock_), framesDir(o.framesDir), recordFile(o.recordFile), fps(o.fps), width(o.width), height(o.height)
{
}

std::unique_ptr<Capture> Capture::open(const ShowOptions& options, platform::ShowClock& clock, std::string& error)
{
    std::unique_ptr<Capture> c(new Capture(clock, options));
    if (!options.offline())
        return c;
    if (!options.recordFile.empty()) {
        c->recorder = std::make_unique<VideoRecorder>();
        if (!c->recorder->start(options.recordFile, options.width, options.height, options.fps, options.startMs,
                                "vemo.ogg", error))
            return nullptr;
    }
    if (options.benchmark) {
        c->timer = std::make_unique<FrameTimer>(segmentCount());
        c->timeline = std::make_unique<LoadingTimeline>();
    }
    if (!options.framesDir.empty() || c->recorder)
        c->progress = std::make_unique<TerminalProgress>(c->recorder ? "recording" : "rendering",
                                                         offlineFrameCount(options.startMs, options.fps));
    if (!options.framesDir.empty() || c->recorder)
        c->pixels.resize(static_cast<size_t>(options.width) * static_cast<size_t>(options.height) * 4);
    return c;
}

void Capture::musicStarted(uint32_t showStartTick)
{
    showStart = showStartTick;
    if (timeline)
        timeline->finish();
}

void Capture::setPhase(Phase p)
{
    phase = p;
    if (p == Phase::show) {
        showClockBase = clock.ticks();
        if (timer)
            timer->restart();
    }
}

void Capture::readBackBuffer()
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

void Capture::writePng(const char* name)
{
    if (!platform::writePngBottomUp(framesDir + name, width, height, pixels.data()))
        std::fprintf(stderr, "quorblestration9: cannot write %s%s\n", framesDir.c_str(), name);
}

bool Capture::beforeSwap()
{
    char name[64];
    if (phase == Phase::loading) {
        ++loadingIndex;
        if (framesDir.empty())
            return true;
        readBackBuffer();
        std::snprintf(name, sizeof name, "/loading_%02d.png", loadingIndex);
        writePng(name);
        return true;
    }
    if (phase != Phase::show || pixels.empty())
        return true;
    readBackBuffer();
    if (!framesDir.empty()) {
        std::snprintf(name, sizeof name, "/frame_%06d.png", frameIndex);
        writePng(name);
    }
    if (recorder && !recorder->writeFrame(pixels.data(), pixels.size())) {
        failure = "ffmpeg stopped taking frames; no video was written";
        recorder->abandon();
        return false;
    }
    return true;
}

void Capture::afterSwap()
{
    if (phase != Phase::show || !clock.virtualTime())
        return;
    if (timer) {
        // The offscreen driver defers its work: wait for it, or nothing is measured.
        glFinish();
        timer->markShowFrame(segmentAt(clock.ticks() - showStart));
    }
    ++frameIndex;
    if (progress)
        progress->update(frameIndex);
    clock.setTicks(showClockBase + offlineFrameTime(frameIndex, fps));
}

void Capture::measureBareFrames(GLWindow& window)
{
    setPhase(Phase::idle);
    for (int i = 0; i < bareFramesMeasured; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window.presentAndPump();
        glFinish();
        timer->addBareFrame(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
}

bool Capture::finish(bool showEnded, GLWindow& window, std::string& error)
{
    if (progress && (!failure.empty() || (!showEnded && recorder)))
        progress->breakLine();
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    if (!showEnded) {
        if (!recorder)
            return true;
        recorder->abandon();
        error = "the show was stopped before its end; no video was written";
        return false;
    }
    if (progress)
        progress->finish();
    if (timer) {
        measureBareFrames(window);
        std::vector<std::string> names;
        for (int i = 1; i <= segmentCount(); ++i)
            names.emplace_back(segmentName(i));
        timer->printReport(stdout, width, height, fps, names, *timeline);
    }
    if (recorder) {
        if (!recorder->finish(error))
            return false;
        std::fprintf(stderr, "quorblestration9: wrote %s\n", recordFile.c_str());
    }
    if (!framesDir.empty())
        std::fprintf(stderr, "quorblestration9: wrote %d frames to %s\n", frameIndex, framesDir.c_str());
    return true;
}
