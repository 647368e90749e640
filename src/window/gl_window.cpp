/*
 * Creates the show's GL window and presents its frames. The constructor refuses a non-positive
 * size and asks the platform for the window. If a step fails, it shows that step's message and
 * prints the platform's error text. Otherwise it sets the viewport to the obtained pixel size,
 * enables depth test, normalisation and culling, and may make a FramePacer. Each presentAndPump
 * polls one event; only once ready does it flush, let the frame sink see or veto the frame, swap
 * through the pacer and tell the sink.
 */
#include "window/gl_window.h"

#include "audio/music.h"
#include "platform/gl.h"
#include "platform/message_box.h"
#include "platform/video.h"
#include "window/frame_sink.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {
// The message box's text and caption; owned tells whether the box is given the failed window's
// handle as its owner.
struct Failure {
    const char* text;
    const char* caption;
    bool owned;
};

// What the user is told for each step that can fail; window creation itself
// fails silently here and is explained on stderr by the caller.
Failure failureFor(platform::VideoStep step)
{
    using platform::VideoStep;
    switch (step) {
    case VideoStep::initVideo: return {"Unable to register window class", "GLWindow::GLWindow", false};
    case VideoStep::desktopMode: return {"Unable to get displaysettings", "Error", false};
    case VideoStep::fullscreenMode: return {"Unable to switch to fullscreen", "GLWindow::GLWindow", false};
    case VideoStep::choosePixelFormat: return {"Unable to find a suitable pixelformat", "GLWindow::GLWindow", true};
    case VideoStep::setPixelFormat: return {"Unable to set pixel format", "GLWindow::GLWindow", true};
    case VideoStep::createContext: return {"Unable to create HRC", "GLWindow::GLWindow", true};
    case VideoStep::makeCurrent: return {"Unable to select HRC", "GLWindow::GLWindow", true};
    default: return {nullptr, nullptr, false};
    }
}

// Not an error any more: one line says what the viewer gets instead, in
// the units the size was asked in, and in pixels where a scaled desktop
// draws it with more.
void tellFullscreenFallback(const platform::VideoObtained& obtained, int width, int height)
{
    // For example, asked for 1920 × 1080 with no such mode and given 2560 × 1440 drawn with 5120 ×
    // 2880 pixels, it prints "the display has no 1920 × 1080 mode; playing full screen at 2560 ×
    // 1440 (5120 × 2880 pixels)".
    const bool noMode = obtained.fullscreen == platform::FullscreenOutcome::noSuchMode;
    std::string pixels;
    if (obtained.pixelWidth != obtained.width || obtained.pixelHeight != obtained.height)
        pixels =
            " (" + std::to_string(obtained.pixelWidth) + " \u00d7 " + std::to_string(obtained.pixelHeight) + " pixels)";
    std::fprintf(stderr, "quorblestration9: the display %s %d \u00d7 %d%s; playing full screen at %d \u00d7 %d%s\n",
                 noMode ? "has no" : "refused", width, height, noMode ? " mode" : "", obtained.width, obtained.height,
                 pixels.c_str());
}

// Steady-clock microseconds, so a change of wall-clock time cannot move the pacer's deadlines.
FramePacer::Micros steadyMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

GLWindow::GLWindow(const platform::VideoRequest& request) : clientWidth(request.width), clientHeight(request.height)
{
    const int width = request.width, height = request.height;
    if (width <= 0 || height <= 0) {
        // Refused before any window exists: an empty window cannot show a frame.
        const std::string text = "Invalid window size " + std::to_string(width) + " x " + std::to_string(height) +
                                 ": width and height must be positive";
        platform::showMessageBox(text.c_str(), "GLWindow::GLWindow");
        return;
    }
    platform::VideoStep failed = platform::VideoStep::ok;
    window = platform::createVideoWindow(request, failed);
    // On any failure ready stays false and no pacer is made, so presentAndPump only polls events;
    // the destructor still passes window to destroyVideoWindow.
    if (failed != platform::VideoStep::ok) {
        const std::string why = platform::videoErrorText();
        const Failure f = failureFor(failed);
        if (f.text)
            platform::showMessageBox(f.text, f.caption, f.owned ? platform::videoWindowHandle(window) : nullptr);
        if (!why.empty())
            std::fprintf(stderr, "quorblestration9: %s\n", why.c_str());
        return;
    }
    const platform::VideoObtained obtained = platform::videoWindowObtained(window);
    // From here on the client size is the pixel size, so the viewport covers every pixel of a
    // scaled desktop, not just the requested units.
    clientWidth = obtained.pixelWidth;
    clientHeight = obtained.pixelHeight;
    if (obtained.fullscreen != platform::FullscreenOutcome::asRequested)
        tellFullscreenFallback(obtained, width, height);
    glViewport(0, 0, clientWidth, clientHeight);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
    if (!request.hidden && !obtained.pacedByHost) // a waiting pacer would stall a browser's only thread
        pacer.emplace(FramePacer::periodFor(obtained.refreshHz));
    ready = true;
}

GLWindow::~GLWindow() { platform::destroyVideoWindow(window); }

void* GLWindow::nativeHandle() const { return platform::videoWindowHandle(window); }

bool GLWindow::presentAndPump()
{
    const platform::VideoEvent event = platform::pollOneVideoEvent();
    // The quit check comes before ready, so even a window that failed to build reports a quit
    // request by returning false with quitSeen set.
    if (event == platform::VideoEvent::quitRequest) {
        quitSeen = true;
        return false;
    }
    if (!ready)
        return true;
    glFlush();
    // A sink that returns false stops the frame before the swap, and quitSeen is set just as for a
    // closed window.
    if (frameSink && !frameSink->beforeSwap()) {
        quitSeen = true;
        return false;
    }
    swapPaced();
    if (frameSink)
        frameSink->afterSwap();
    return true;
}

void GLWindow::swapPaced()
{
    if (pacer) {
        // The wait is asked for before the swap and presented is told after it returns. From the
        // spacing of those returns, the pacer judges whether swapping waited for the display, and
        // only then starts asking for waits.
        const FramePacer::Micros wait = pacer->waitBeforePresent(steadyMicros());
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(wait));
    }
    platform::swapVideoWindow(window);
    if (pacer)
        pacer->presented(steadyMicros());
}

void GLWindow::startMusic(const char* fileName, float startSeconds)
{
    // The music is initialised with the window's handle before the file is loaded, then played
    // from startSeconds.
    initMusic(nativeHandle());
    loadMusic(fileName);
    playMusic(static_cast<double>(startSeconds));
}

uint32_t GLWindow::getSpectrum(float* buffer) { return getMusicSpectrum(buffer); }
