/*
 * Builds the capture's outputs from the settings and routes every presented frame through them by
 * phase. open creates the recorder, the timer with its loading timeline, the progress line, the
 * read-back and the optional PNG queue, returning as soon as nothing more is needed; a live show
 * gets an object with all of them null. beforeSwap reads back and writes or encodes each loading
 * or show frame, showFramePresented then counts and times it, and betweenShowFrames may slip a
 * timed bare frame in after it. finish reports, completes the video, drains the PNG queue and
 * turns unwritten files into an error.
 */
#include "capture/capture.h"

#include "capture/frame_readback.h"
#include "capture/frame_timer.h"
#include "capture/loading_timeline.h"
#include "capture/offline_frames.h"
#include "capture/png_write_queue.h"
#include "capture/terminal_progress.h"
#include "capture/video_recorder.h"
#include "platform/finish_drawing.h"
#include "platform/gl.h"
#include "platform/gl_limits.h"
#include "platform/png_writer.h"
#include "platform/processor_time.h"
#include "platform/tick_clock.h"
#include "window/gl_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

Capture::Capture(const CaptureSettings& s) : settings(s) {}

Capture::~Capture() = default;

std::unique_ptr<Capture> Capture::open(const CaptureSettings& options, std::string& error)
{
    // new rather than make_unique, because the constructor is private.
    std::unique_ptr<Capture> c(new Capture(options));
    if (!options.offline())
        return c;
    if (!options.recordFile.empty()) {
        c->recorder = std::make_unique<VideoRecorder>();
        Recording recording;
        recording.file = options.recordFile;
        recording.width = options.width;
        recording.height = options.height;
        recording.fps = options.fps;
        recording.startMs = options.startMs;
        recording.music = options.musicFile;
        recording.quality = options.quality;
        // A recording that cannot start drops the whole capture: the caller gets null with the
        // recorder's error.
        if (!c->recorder->start(recording, error))
            return nullptr;
    }
    if (options.benchmark) {
        c->timer = std::make_unique<FrameTimer>(static_cast<int>(options.segmentNames.size()));
        c->timeline = std::make_unique<LoadingTimeline>();
    }
    // Benchmarking alone needs no read-back or progress line; beforeSwap then passes show frames
    // through untouched.
    if (options.framesDir.empty() && !c->recorder)
        return c;
    std::string label = c->recorder ? "recording" : "rendering";
    if (c->settings.supersample > 1)
        label += ", supersampled " + std::to_string(c->settings.supersample) + "x";
    // The progress total is the number of offline frames between the start and end show times at
    // the requested rate.
    c->progress =
        std::make_unique<TerminalProgress>(label, offlineFrameCount(options.startMs, options.endMs, options.fps));
    c->readBack = std::make_unique<FrameReadBack>(options.width, options.height, c->settings.supersample);
    // Without writeBehind, pngs stays null and writePng writes each file before returning.
    if (!options.framesDir.empty() && options.writeBehind) {
        // Two pictures in flight: one being written while the next is drawn.
        Capture* capture = c.get();
        c->pngs =
            std::make_unique<PngWriteQueue>(2, [capture](const std::string& path) { capture->pngNotWritten(path); });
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
    // Restarting when the show phase begins keeps loading out of the first show frame's time.
    if (p == Phase::show && timer)
        timer->restart();
}

void Capture::writePng(const char* name)
{
    const std::string path = settings.framesDir + name;
    if (pngs)
        pngs->write(path, settings.width, settings.height, readBack->pixels().data());
    else if (!platform::writePngBottomUp(path, settings.width, settings.height, readBack->pixels().data()))
        pngNotWritten(path);
}

void Capture::pngNotWritten(const std::string& path)
{
    std::fprintf(stderr, "quorblestration9: cannot write %s\n", path.c_str());
    // Looks at the 9 characters just after framesDir: with framesDir "out", "out/loading_03.png"
    // matches and "out/frame_000003.png" does not.
    const bool loadingScreen = path.compare(settings.framesDir.size(), 9, "/loading_") == 0; // as beforeSwap names it
    ++(loadingScreen ? unwrittenLoading : unwrittenFrames);
}

// "wrote 5 of 6 frames to DIR; 1 could not be written", the loading screens
// named only when one of them is missing.
std::string Capture::unwrittenSummary() const
{
    const int frames = unwrittenFrames.load(), loading = unwrittenLoading.load();
    std::string text = "wrote " + std::to_string(frameIndex - frames) + " of " + std::to_string(frameIndex) + " frames";
    if (loading > 0)
        text += " and " + std::to_string(loadingIndex - loading) + " of " + std::to_string(loadingIndex) +
                " loading screens";
    return text + " to " + settings.framesDir + "; " + std::to_string(frames + loading) + " could not be written";
}

// Every frame counts in handed, whatever its phase; only loading and show frames go further.
bool Capture::beforeSwap()
{
    char name[64];
    ++handed;
    if (phase == Phase::loading) {
        // Incremented before naming, so the first loading screen is loading_01.png, and counted
        // even when no PNGs are written.
        ++loadingIndex;
        if (settings.framesDir.empty())
            return true;
        readBack->read();
        std::snprintf(name, sizeof name, "/loading_%02d.png", loadingIndex);
        writePng(name);
        return true;
    }
    // The between and idle phases pass through, and so do show frames when nothing is written or
    // encoded.
    if (phase != Phase::show || !readBack)
        return true;
    readBack->read();
    if (!settings.framesDir.empty()) {
        // frameIndex is only advanced by showFramePresented after the present, so the first show
        // frame is frame_000000.png.
        std::snprintf(name, sizeof name, "/frame_%06d.png", frameIndex);
        writePng(name);
    }
    // A recorder that stops taking frames ends the run: the partial video is abandoned, failure is
    // kept for finish, and false asks the window to stop.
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
        // The driver defers its work (a browser's to another process): wait
        // for it, or nothing is measured.
        platform::finishDrawing();
        timer->markShowFrame(settings.segmentAt ? settings.segmentAt(showMs) : 0);
    }
    ++frameIndex;
    if (progress)
        progress->update(frameIndex);
}

bool Capture::finish(bool showEnded, std::string& error)
{
    // Ends the progress line first when an error is about to be reported, so the message starts on
    // a line of its own.
    if (progress && (!failure.empty() || (!showEnded && recorder)))
        progress->breakLine();
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    if (!showEnded) {
        // A stopped show with nothing recorded is still a success: the frames already written
        // stay.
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
    // Drained before the counters are read, since the worker may still be writing files and
    // counting failures.
    if (pngs)
        pngs->drain();
    if (settings.framesDir.empty())
        return true;
    if (unwrittenFrames > 0 || unwrittenLoading > 0) {
        error = unwrittenSummary();
        return false;
    }
    std::fprintf(stderr, "quorblestration9: wrote %d frames to %s\n", frameIndex, settings.framesDir.c_str());
    return true;
}

// The benchmark's bare frames: a clear and a present, timed among the show frames.
void Capture::betweenShowFrames(GLWindow& window)
{
    if (timer && timer->bareFrameDue() != 0)
        presentBareFrame(window, timer->bareFrameDue());
}

void Capture::presentBareFrame(GLWindow& window, int segment)
{
    GLfloat clearColour[4];
    // The clear colour is saved and restored so that the show's GL state is as the bare frame
    // found it.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    const Phase shown = phase;
    phase = Phase::idle; // neither written nor counted
    // Read around the timed part, which the reading would otherwise slow.
    const int64_t wallBefore = platform::monotonicNs();
    const platform::ThreadsTime threadsBefore = platform::threadsTime();
    const auto begin = std::chrono::steady_clock::now();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const bool presented = window.presentAndPump();
    platform::finishDrawing();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    const platform::ThreadsTime threadsAfter = platform::threadsTime();
    const int64_t wallAfter = platform::monotonicNs();
    phase = shown;
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    // A frame that failed to present adds no time and no processor share, but the timer is still
    // restarted below.
    if (presented) {
        timer->addBareFrame(segment, ms);
        ProcessorShare share;
        // Thread times and wall time are in nanoseconds; dividing by 1e6 gives milliseconds.
        share.runMs = static_cast<double>(threadsAfter.runNs - threadsBefore.runNs) / 1e6;
        share.waitMs = static_cast<double>(threadsAfter.waitNs - threadsBefore.waitNs) / 1e6;
        share.wallMs = static_cast<double>(wallAfter - wallBefore) / 1e6;
        // A thread that ended meanwhile took its times with it: that frame says nothing.
        share.known = threadsBefore.known && threadsAfter.known && share.runMs >= 0.0 && share.waitMs >= 0.0;
        if (share.known)
            timer->addBareProcessorTime(share);
    }
    timer->restart(); // the next show frame's time starts after this one
}

// Whether the GL driver draws a supersampled show, asked before its window exists.
bool Capture::driverCanDraw(const CaptureSettings& options, std::string& error)
{
    if (options.supersample <= 1)
        return true;
    platform::GLDrawLimits limits;
    // When the limits cannot be read, the supersampled size is let through.
    if (!platform::probeGLDrawLimits(limits))
        return true; // the show's own window will say what is wrong
    const int wide = std::min(limits.maxViewportWidth, limits.maxTextureSize);
    const int high = std::min(limits.maxViewportHeight, limits.maxTextureSize);
    // The largest whole factor that fits both axes: with both limits 16384 and 1920 x 1080, 16384
    // / 1920 = 8 and 16384 / 1080 = 15, so 8 fits and 9 fails.
    const int fits = std::min(wide / options.width, high / options.height);
    if (fits >= options.supersample)
        return true;
    error = "--supersample=" + std::to_string(options.supersample) + " draws " +
            std::to_string(drawnSize(options.width, options)) + " x " +
            std::to_string(drawnSize(options.height, options)) + ", larger than this GL driver draws (" +
            std::to_string(wide) + " x " + std::to_string(high) + "); " +
            (fits > 0 ? "the largest factor that fits is " + std::to_string(fits) : "no factor fits this size");
    return false;
}
