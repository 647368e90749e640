#include "capture/capture.h"

#include "platform/gl.h"
#include "platform/png_writer.h"
#include "platform/gl_limits.h"
#include "platform/tick_clock.h"
#include "window/gl_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

uint32_t offlineFrameTime(int frameIndex, int fps)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(frameIndex) * 1000u / static_cast<uint64_t>(fps));
}

int offlineFrameCount(uint32_t startMs, uint32_t endMs, int fps)
{
    int k = 0;
    while (startMs + offlineFrameTime(k, fps) < endMs)
        ++k;
    return k;
}

void reduceBoxFilter(const uint8_t* in, int width, int height, int factor, uint8_t* out)
{
    const size_t inRow = static_cast<size_t>(width) * factor * 4;
    const unsigned area = static_cast<unsigned>(factor * factor);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                const uint8_t* p = in + (static_cast<size_t>(y) * factor + dy) * inRow + static_cast<size_t>(x) * factor * 4;
                for (int dx = 0; dx < factor * 4; dx += 4)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[dx + c];
            }
            uint8_t* o = out + (static_cast<size_t>(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c)
                o[c] = static_cast<uint8_t>((sum[c] + area / 2) / area);
        }
    }
}

bool Capture::driverCanDraw(const CaptureSettings& options, std::string& error)
{
    if (options.supersample <= 1)
        return true;
    platform::GLDrawLimits limits;
    if (!platform::probeGLDrawLimits(limits))
        return true; // the show's own window will say what is wrong
    const int wide = std::min(limits.maxViewportWidth, limits.maxTextureSize);
    const int high = std::min(limits.maxViewportHeight, limits.maxTextureSize);
    const int fits = std::min(wide / options.width, high / options.height);
    if (fits >= options.supersample)
        return true;
    error = "--supersample=" + std::to_string(options.supersample) + " draws " +
            std::to_string(drawnSize(options.width, options)) + " x " + std::to_string(drawnSize(options.height, options)) +
            ", larger than this GL driver draws (" + std::to_string(wide) + " x " + std::to_string(high) + "); " +
            (fits > 0 ? "the largest factor that fits is " + std::to_string(fits) : "no factor fits this size");
    return false;
}

Capture::Capture(platform::ShowClock& clock_, const CaptureSettings& s) : clock(clock_), settings(s) {}

std::unique_ptr<Capture> Capture::open(const CaptureSettings& options, platform::ShowClock& clock, std::string& error)
{
    std::unique_ptr<Capture> c(new Capture(clock, options));
    if (!options.offline())
        return c;
    if (!options.recordFile.empty()) {
        c->recorder = std::make_unique<VideoRecorder>();
        if (!c->recorder->start(options.recordFile, options.width, options.height, options.fps, options.startMs,
                                options.musicFile.c_str(), options.quality, error))
            return nullptr;
    }
    if (options.benchmark) {
        c->timer = std::make_unique<FrameTimer>(static_cast<int>(options.segmentNames.size()));
        c->timeline = std::make_unique<LoadingTimeline>();
    }
    if (options.framesDir.empty() && !c->recorder)
        return c;
    std::string label = c->recorder ? "recording" : "rendering";
    if (c->settings.supersample > 1)
        label += ", supersampled " + std::to_string(c->settings.supersample) + "x";
    c->progress = std::make_unique<TerminalProgress>(label, offlineFrameCount(options.startMs, options.endMs, options.fps));
    c->pixels.resize(static_cast<size_t>(options.width) * static_cast<size_t>(options.height) * 4);
    if (!options.framesDir.empty() && options.writeBehind) {
        // Two pictures in flight: one being written while the next is drawn.
        c->pngs = std::make_unique<PngWriteQueue>(2, [](const std::string& path) {
            std::fprintf(stderr, "quorblestration9: cannot write %s\n", path.c_str());
        });
    }
    if (c->settings.supersample > 1) {
        c->drawn.resize(c->pixels.size() * static_cast<size_t>(c->settings.supersample * c->settings.supersample));
        glLineWidth(static_cast<GLfloat>(c->settings.supersample)); // nothing in the show sets another width
    }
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
        showFrameBase = frameIndex; // a show played again counts its time from its own start
        if (timer)
            timer->restart();
    }
}

void Capture::readBackBuffer()
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    if (settings.supersample <= 1) {
        glReadPixels(0, 0, settings.width, settings.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return;
    }
    const int factor = settings.supersample;
    glReadPixels(0, 0, settings.width * factor, settings.height * factor, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());
    reduceBoxFilter(drawn.data(), settings.width, settings.height, factor, pixels.data());
}

void Capture::writePng(const char* name)
{
    const std::string path = settings.framesDir + name;
    if (pngs)
        pngs->write(path, settings.width, settings.height, pixels.data());
    else if (!platform::writePngBottomUp(path, settings.width, settings.height, pixels.data()))
        std::fprintf(stderr, "quorblestration9: cannot write %s\n", path.c_str());
}

bool Capture::beforeSwap()
{
    char name[64];
    if (phase == Phase::loading) {
        ++loadingIndex;
        if (settings.framesDir.empty())
            return true;
        readBackBuffer();
        std::snprintf(name, sizeof name, "/loading_%02d.png", loadingIndex);
        writePng(name);
        return true;
    }
    if (phase != Phase::show || pixels.empty())
        return true;
    readBackBuffer();
    if (!settings.framesDir.empty()) {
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
        timer->markShowFrame(settings.segmentAt ? settings.segmentAt(clock.ticks() - showStart) : 0);
    }
    ++frameIndex;
    if (progress)
        progress->update(frameIndex);
    clock.setTicks(showClockBase + offlineFrameTime(frameIndex - showFrameBase, settings.fps));
}

void Capture::betweenShowFrames(GLWindow& window)
{
    if (timer && timer->bareFrameDue() != 0)
        presentBareFrame(window, timer->bareFrameDue());
}

void Capture::presentBareFrame(GLWindow& window, int segment)
{
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    const Phase shown = phase;
    phase = Phase::idle; // neither written nor counted, and the clock stays
    const auto begin = std::chrono::steady_clock::now();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const bool presented = window.presentAndPump();
    glFinish();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    phase = shown;
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    if (presented)
        timer->addBareFrame(segment, ms);
    timer->restart(); // the next show frame's time starts after this one
}

bool Capture::finish(bool showEnded, std::string& error)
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
    if (timer)
        timer->printReport(stdout, settings.width, settings.height, settings.fps, settings.segmentNames, *timeline);
    if (recorder) {
        if (!recorder->finish(error))
            return false;
        std::fprintf(stderr, "quorblestration9: wrote %s\n", settings.recordFile.c_str());
    }
    if (pngs)
        pngs->drain();
    if (!settings.framesDir.empty())
        std::fprintf(stderr, "quorblestration9: wrote %d frames to %s\n", frameIndex, settings.framesDir.c_str());
    return true;
}
