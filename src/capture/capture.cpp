#include "capture/capture.h"

#include "platform/gl.h"
#include "platform/png_writer.h"

#include <cstdio>

Capture::Capture(const CaptureSettings& s) : settings(s) {}

std::unique_ptr<Capture> Capture::open(const CaptureSettings& options, std::string& error)
{
    std::unique_ptr<Capture> c(new Capture(options));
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
    c->progress =
        std::make_unique<TerminalProgress>(label, offlineFrameCount(options.startMs, options.endMs, options.fps));
    c->readBack = std::make_unique<FrameReadBack>(options.width, options.height, c->settings.supersample);
    if (!options.framesDir.empty() && options.writeBehind) {
        // Two pictures in flight: one being written while the next is drawn.
        c->pngs = std::make_unique<PngWriteQueue>(2, [](const std::string& path) {
            std::fprintf(stderr, "quorblestration9: cannot write %s\n", path.c_str());
        });
    }
    if (c->settings.supersample > 1)
        glLineWidth(static_cast<GLfloat>(c->settings.supersample)); // nothing in the show sets another width
    return c;
}

void Capture::musicStarted()
{
    if (timeline)
        timeline->finish();
}

void Capture::setPhase(Phase p)
{
    phase = p;
    if (p == Phase::show && timer)
        timer->restart();
}

void Capture::writePng(const char* name)
{
    const std::string path = settings.framesDir + name;
    if (pngs)
        pngs->write(path, settings.width, settings.height, readBack->pixels().data());
    else if (!platform::writePngBottomUp(path, settings.width, settings.height, readBack->pixels().data()))
        std::fprintf(stderr, "quorblestration9: cannot write %s\n", path.c_str());
}

bool Capture::beforeSwap()
{
    char name[64];
    ++handed;
    if (phase == Phase::loading) {
        ++loadingIndex;
        if (settings.framesDir.empty())
            return true;
        readBack->read();
        std::snprintf(name, sizeof name, "/loading_%02d.png", loadingIndex);
        writePng(name);
        return true;
    }
    if (phase != Phase::show || !readBack)
        return true;
    readBack->read();
    if (!settings.framesDir.empty()) {
        std::snprintf(name, sizeof name, "/frame_%06d.png", frameIndex);
        writePng(name);
    }
    if (recorder && !recorder->writeFrame(readBack->pixels().data(), readBack->pixels().size())) {
        failure = "ffmpeg stopped taking frames; no video was written";
        recorder->abandon();
        return false;
    }
    return true;
}

void Capture::showFramePresented(uint32_t showMs)
{
    if (timer) {
        // The offscreen driver defers its work: wait for it, or nothing is measured.
        glFinish();
        timer->markShowFrame(settings.segmentAt ? settings.segmentAt(showMs) : 0);
    }
    ++frameIndex;
    if (progress)
        progress->update(frameIndex);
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
