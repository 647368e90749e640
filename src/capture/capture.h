// What a show writes or measures besides the screen: PNG frames, a video
// through ffmpeg, frame timings with the loading timeline, and the progress
// line. The driver hands it every frame it presents (the window shows it
// each one before the swap) and tells it of each show frame; it never moves
// the show's clock. Main thread only.
#pragma once
#include "capture/capture_settings.h"
#include "window/frame_sink.h"

#include <atomic>
#include <memory>
#include <string>

class FrameReadBack;
class FrameTimer;
class GLWindow;
class LoadingTimeline;
class PngWriteQueue;
class TerminalProgress;
class VideoRecorder;

class Capture final : public FrameSink {
public:
    // What the presented frames are: loading-screen updates (written as
    // DIR/loading_NN.png), the one present between loading and music, show
    // frames (written, encoded, timed), or frames that are none of the
    // capture's business.
    enum class Phase { loading, between, show, idle };

    // Built from the settings (in CaptureRequest, the viewer's part; the
    // rest from the show's schedule); a live show gets one that writes
    // nothing.
    // Null, with `error`, when a recording cannot start.
    // With --supersample=N the window is N times the requested size (see
    // drawnSize); each frame written is its box-filtered reduction, and
    // lines are drawn N pixels wide so that the look does not change.
    static std::unique_ptr<Capture> open(const CaptureSettings& settings, std::string& error);

    // The size the show is drawn at for these settings.
    static int drawnSize(int requested, const CaptureSettings& settings) { return requested * settings.supersample; }
    // Whether the GL driver can draw the supersampled size; if not, `error`
    // names the largest factor that fits. Makes a small context of its own:
    // call before the show's window exists.
    static bool driverCanDraw(const CaptureSettings& settings, std::string& error);

    // Where the loading sequence marks its stages; null unless benchmarking.
    LoadingTimeline* loadingTimeline() { return timeline.get(); }
    // The music has started: loading is over.
    void musicStarted();
    void setPhase(Phase phase);

    bool beforeSwap() override;
    // The show frame for show time `showMs` has been presented: it is
    // counted and, when benchmarking, timed for its segment.
    void showFramePresented(uint32_t showMs);

    // Call after each show frame. When benchmarking and the frame just
    // timed asks for one, clears and presents a bare frame through `window`
    // and times it for that frame's segment. The show frame count, what is written and the next show frame's time are left
    // as they were; so are the GL clear colour and the sink's phase.
    void betweenShowFrames(GLWindow& window);

    // Completes what was asked for. `showEnded` is false when the show was
    // stopped before its end: a recording is then removed. Returns false,
    // with `error`, when a requested output could not be written: no partial
    // video is ever left behind, and a frame or loading screen that could
    // not be written (the others are) is counted in `error`.
    bool finish(bool showEnded, std::string& error);

    int showFramesPresented() const { return frameIndex; }
    // Every frame handed to the capture, of any phase (for tests).
    int framesHanded() const { return handed; }
    // The benchmark's timings so far; null unless benchmarking.
    const FrameTimer* frameTimer() const { return timer.get(); }
    ~Capture() override;

private:
    explicit Capture(const CaptureSettings& settings);
    void writePng(const char* name);
    void pngNotWritten(const std::string& path);
    std::string unwrittenSummary() const;
    void presentBareFrame(GLWindow& window, int segment);

    CaptureSettings settings;
    std::unique_ptr<VideoRecorder> recorder;
    std::unique_ptr<FrameTimer> timer;
    std::unique_ptr<LoadingTimeline> timeline;
    std::unique_ptr<TerminalProgress> progress;
    // PNG files that could not be written (counted on the queue's worker).
    std::atomic<int> unwrittenFrames{0};
    std::atomic<int> unwrittenLoading{0};
    std::unique_ptr<PngWriteQueue> pngs; // with --frames
    std::string failure;                 // why the capture asked to stop
    Phase phase = Phase::loading;
    int loadingIndex = 0;
    int frameIndex = 0;
    int handed = 0;
    std::unique_ptr<FrameReadBack> readBack; // when frames are written or encoded
};
