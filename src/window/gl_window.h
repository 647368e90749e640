// The show's one window with its display mode and OpenGL context.
#pragma once
#include "platform/video.h"
#include "window/frame_pacer.h"

#include <cstdint>
#include <optional>

class FrameSink;

class GLWindow {
public:
    // The request's width and height are the client size (and the display
    // mode in full screen) in the desktop's units, which a scaled (HiDPI)
    // desktop draws with more pixels; a hidden window is drawn at exactly
    // that many pixels. bits is the colour depth; title must outlive the
    // window. A display without that mode plays full screen on its desktop
    // mode instead, and says so on stderr; with fitDesktop a window too
    // large for the desktop shrinks to fit. width() and height() give the
    // size drawn, in pixels: the viewport's, the one render targets and
    // read-backs take. On return the GL context is current, unless a step
    // failed: then a message box has been shown and isReady() is false.
    explicit GLWindow(const platform::VideoRequest& request);
    ~GLWindow();
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    // Presents the frame and handles at most one pending event. A quit
    // request (window closed, Escape pressed) returns false and presents
    // nothing; the request is remembered in quitRequested(). A shown window
    // presents at most once per refresh of its display; a hidden one as
    // often as it is asked.
    bool presentAndPump();

    void startMusic(const char* fileName, float startSeconds);
    uint32_t getSpectrum(float* buffer);

    bool isReady() const { return ready; }
    int width() const { return clientWidth; }
    int height() const { return clientHeight; }
    bool quitRequested() const { return quitSeen; }
    void* nativeHandle() const;

    // Shown every presented frame (null for none); it must outlive its use.
    void setFrameSink(FrameSink* sink) { frameSink = sink; }

    // Whether a shown window found that presenting does not wait for the
    // display, and paces its frames by the clock.
    bool pacedByClock() const { return pacer && pacer->pacing(); }

private:
    void swapPaced();

    platform::VideoWindow* window = nullptr;
    std::optional<FramePacer> pacer; // shown windows only
    bool ready = false;
    int clientWidth = 0; // in pixels
    int clientHeight = 0;
    bool quitSeen = false;
    FrameSink* frameSink = nullptr;
};
