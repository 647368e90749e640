// Window, display mode and OpenGL context: the operating-system half of
// GLWindow. Every call is for the main thread.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

struct VideoWindow; // opaque

enum class VideoStep {
    ok,
    initVideo,      // no video subsystem or no display
    desktopMode,    // current display settings unreadable
    fullscreenMode, // the display cannot take the requested mode
    createWindow,
    choosePixelFormat,
    setPixelFormat,
    createContext,
    makeCurrent,
};

// A shown window's size is in the desktop's units, which a scaled (HiDPI)
// desktop draws with more pixels; a hidden one is drawn at exactly this
// many pixels.
struct VideoRequest {
    int width = 0;
    int height = 0;
    int bits = 32;
    bool fullscreen = false;
    bool hidden = false; // offline rendering: never shown on screen
    // The size is only the default: a window shrinks to the largest 16:9
    // client area that fits the usable desktop when it would not fit.
    bool fitDesktop = false;
    const char* title = "";
};

// How a full-screen request was met.
enum class FullscreenOutcome {
    asRequested, // the display switched to the size asked for (or windowed)
    noSuchMode,  // the display offers no such mode: the desktop's own mode
    refused,     // the display refused the switch: the desktop's own mode
};

// The client size actually obtained and how full screen was met.
struct VideoObtained {
    int width = 0; // in the desktop's units, as requested
    int height = 0;
    // What GL draws, in pixels: the drawable. More than width x height on a
    // scaled desktop (twice as many each way at 200 %).
    int pixelWidth = 0;
    int pixelHeight = 0;
    FullscreenOutcome fullscreen = FullscreenOutcome::asRequested;
    int refreshHz = 0; // of the window's display; 0 when it does not say
    // Frames are presented when the host asks for them (a browser's
    // animation frames): the program must not pace or wait on its own.
    bool pacedByHost = false;
};

// Builds as much as it can, in order; `failedStep` says where it stopped.
// The returned object is never null and is released by destroyVideoWindow.
// A shown window goes to a Wayland session where there is one and it works,
// else to X11, unless SDL_VIDEODRIVER names a driver.
VideoWindow* createVideoWindow(const VideoRequest& request, VideoStep& failedStep);
void destroyVideoWindow(VideoWindow* window);

VideoObtained videoWindowObtained(const VideoWindow* window);

// Owner handle for message boxes (null when no window exists).
void* videoWindowHandle(VideoWindow* window);

// Last error text of the video layer, for a diagnostic line on stderr.
std::string videoErrorText();

// A shown window's swap waits for the display where the driver can
// (adaptive vsync, else vsync); a hidden one's never does.
void swapVideoWindow(VideoWindow* window);

enum class VideoEvent { none, quitRequest, other };
// Removes at most one pending event; never waits.
VideoEvent pollOneVideoEvent();

} // namespace platform
