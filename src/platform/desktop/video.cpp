#include "platform/video.h"

#include "platform/sdl/sdl_video_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {
bool setGlAttributes(bool& profileOk)
{
    bool ok = setFrameBufferAttributes();
    profileOk = SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY) == 0;
    // The show draws with OpenGL 1.1 and checks for shaders itself. SDL's
    // default request of 2.1 would refuse an older driver any context, and
    // the user would read "Unable to create HRC" instead of what is missing.
    // Drivers give the newest compatible version for a low request.
    ok &= SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1) == 0;
    return ok;
}

// Shrinks the size to the largest 16:9 area inside the given one, unless it
// fits already.
void fitInside(VideoObtained& size, int width, int height)
{
    if (size.width <= width && size.height <= height)
        return;
    width = std::max(width, 16);
    height = std::max(height, 9);
    const int byWidth = width * 9 / 16;
    if (byWidth <= height) {
        size.width = width;
        size.height = byWidth;
    } else {
        size.width = height * 16 / 9;
        size.height = height;
    }
}

// Desktop full screen covers a whole display at its own mode; without a
// window manager nobody resizes the window, so it is made that size.
bool coverDisplay(int display, VideoObtained& size)
{
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
        return false;
    size.width = bounds.w;
    size.height = bounds.h;
    return true;
}

// Asks for the exact mode and checks that the display really took it.
bool switchedTo(SDL_Window* window, const SDL_DisplayMode& mode)
{
    if (SDL_SetWindowDisplayMode(window, &mode) != 0)
        return false;
    SDL_DisplayMode now{};
    const int display = SDL_GetWindowDisplayIndex(window);
    return display >= 0 && SDL_GetCurrentDisplayMode(display, &now) == 0 && now.w == mode.w && now.h == mode.h &&
           (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}
} // namespace

namespace {
// Wayland lists an output's modes in pixels (its own, the largest, and
// smaller ones the compositor scales up) but gives the desktop in the
// desktop's units, fewer than pixels on a scaled (HiDPI) output. Other
// drivers count both in pixels.
double pixelsPerDesktopUnit(int display, const SDL_DisplayMode& desktop)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    SDL_DisplayMode largest{};
    if (!driver || std::strcmp(driver, "wayland") != 0 || SDL_GetDisplayMode(display, 0, &largest) != 0 ||
        desktop.w <= 0)
        return 1.0;
    return std::max(1.0, static_cast<double>(largest.w) / desktop.w);
}

int scaled(int units, double scale) { return static_cast<int>(std::lround(units * scale)); }

// The display mode a full-screen request switches to. The request is in
// the desktop's units: on a scaled output the mode that has as many of them
// is that many times larger in pixels, and the output's own mode is the
// desktop itself. A size the display does not offer is not a failure:
// `desktop` is set and the window will fill the desktop at its own mode
// instead.
VideoStep chooseFullscreenMode(const VideoRequest& request, VideoWindow& w, SDL_DisplayMode& mode, bool& desktop)
{
    SDL_DisplayMode current{};
    if (SDL_GetDesktopDisplayMode(0, &current) != 0)
        return VideoStep::desktopMode;
    const double scale = pixelsPerDesktopUnit(0, current);
    SDL_DisplayMode want = current;
    want.w = scaled(request.width, scale);
    want.h = scaled(request.height, scale);
    want.format = request.bits >= 32 ? static_cast<Uint32>(SDL_PIXELFORMAT_RGB888) : current.format;
    want.refresh_rate = 0; // the refresh rate is not requested
    const bool offered = SDL_GetClosestDisplayMode(0, &want, &mode) && mode.w == want.w && mode.h == want.h;
    // Wayland switches no modes: SDL would report the switch to the
    // output's own mode as refused.
    const bool ownMode = scale > 1.0 && want.w == scaled(current.w, scale) && want.h == scaled(current.h, scale);
    desktop = !offered || ownMode;
    if (!desktop)
        return VideoStep::ok;
    if (!offered)
        w.obtained.fullscreen = FullscreenOutcome::noSuchMode;
    return coverDisplay(0, w.obtained) ? VideoStep::ok : VideoStep::fullscreenMode;
}

// Switches the new window to `mode`; a refused switch falls back to the
// desktop's own mode.
VideoStep enterFullscreen(VideoWindow& w, const SDL_DisplayMode& mode, bool desktop)
{
    if (!desktop && !switchedTo(w.window, mode)) {
        w.obtained.fullscreen = FullscreenOutcome::refused;
        if (!coverDisplay(std::max(SDL_GetWindowDisplayIndex(w.window), 0), w.obtained) ||
            SDL_SetWindowFullscreen(w.window, 0) != 0)
            return VideoStep::fullscreenMode;
        SDL_SetWindowSize(w.window, w.obtained.width, w.obtained.height);
        if (SDL_SetWindowFullscreen(w.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            return VideoStep::fullscreenMode;
    }
    SDL_ShowCursor(SDL_DISABLE); // never shown again, as on a demo party screen
    return VideoStep::ok;
}

struct Frame {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// A window manager frames a window only after it is shown, so right after
// creation the frame reads as none. Waits a bounded while for it: false at
// once when the driver cannot tell (Wayland), half a second at most when no
// window manager frames it.
bool readFrame(SDL_Window* window, Frame& f)
{
    constexpr Uint32 longestWaitMs = 500;
    const Uint32 start = SDL_GetTicks();
    for (;;) {
        if (SDL_GetWindowBordersSize(window, &f.top, &f.left, &f.bottom, &f.right) != 0)
            return false;
        if (f.top > 0 || f.left > 0 || f.bottom > 0 || f.right > 0 || SDL_GetTicks() - start >= longestWaitMs)
            return true;
        SDL_PumpEvents(); // the frame arrives as an event; others stay queued
        SDL_Delay(5);
    }
}

// Puts the frame, not the client area, at the origin of the screen (or of
// its usable part, for a window sized to fit it, which shrinks once more
// when its frame would not fit).
void placeWindow(VideoWindow& w, bool fit, const SDL_Rect& usable)
{
    // On Wayland the window draws its own frame (libdecor) and SDL cannot
    // say how tall it is, nor place the window: leave room for a title bar
    // so that a window sized to the desktop keeps it on screen.
    constexpr int unknownTitleBar = 48;
    Frame f;
    const bool known = readFrame(w.window, f);
    if (!known)
        f = Frame{unknownTitleBar, 0, 0, 0};
    if (fit && (w.obtained.width + f.left + f.right > usable.w || w.obtained.height + f.top + f.bottom > usable.h)) {
        fitInside(w.obtained, usable.w - f.left - f.right, usable.h - f.top - f.bottom);
        SDL_SetWindowSize(w.window, w.obtained.width, w.obtained.height);
    }
    if (known)
        SDL_SetWindowPosition(w.window, usable.x + f.left, usable.y + f.top);
}

// Adaptive vsync sends a late frame at once instead of holding it for a
// whole refresh; plain vsync where the driver lacks it. An offline window
// draws as fast as it can: nothing is shown.
void chooseSwapInterval(bool hidden)
{
    if (hidden)
        SDL_GL_SetSwapInterval(0);
    else if (SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
}

int refreshRate(SDL_Window* window)
{
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
}

VideoStep makeContext(VideoWindow& w, bool attributesOk, bool profileOk, bool hidden)
{
    if (!attributesOk)
        return VideoStep::choosePixelFormat;
    if (!profileOk)
        return VideoStep::setPixelFormat;
    if (const VideoStep s = createCurrentContext(w); s != VideoStep::ok)
        return s;
    chooseSwapInterval(hidden);
    w.obtained.refreshHz = refreshRate(w.window);
    return VideoStep::ok;
}

VideoStep initVideo(const VideoRequest& request, VideoWindow& w)
{
    // A hidden window needs no display: use the offscreen driver when there
    // is none, instead of failing on a missing X or Wayland server.
    if (request.hidden && !SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // The window's class names the program for desktops, whatever the
    // executable is called: X11 matches StartupWMClass=quorblestration9,
    // Wayland matches the app id to the launcher's file name.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", "quorblestration9", 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "org.example.quorblestration9", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return VideoStep::initVideo;
    w.ownsVideo = true;
    return VideoStep::ok;
}

// The steps on whichever driver SDL chooses.
VideoStep buildOnDriver(const VideoRequest& request, VideoWindow& w)
{
    if (const VideoStep s = initVideo(request, w); s != VideoStep::ok)
        return s;
    w.obtained.width = request.width;
    w.obtained.height = request.height;
    SDL_DisplayMode mode{};
    bool desktop = false;
    if (request.fullscreen) {
        if (const VideoStep s = chooseFullscreenMode(request, w, mode, desktop); s != VideoStep::ok)
            return s;
    }
    SDL_Rect usable{};
    const bool fit = request.fitDesktop && !request.fullscreen && !request.hidden &&
                     SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    if (fit)
        fitInside(w.obtained, usable.w, usable.h);

    bool profileOk = true;
    const bool attributesOk = setGlAttributes(profileOk);
    Uint32 flags = SDL_WINDOW_OPENGL;
    // A shown window is drawn at the screen's own pixels; a hidden one at
    // exactly the size it is given, whatever the desktop's scale.
    flags |= request.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (request.fullscreen)
        flags |= desktop ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
    w.window = SDL_CreateWindow(request.title, 0, 0, w.obtained.width, w.obtained.height, flags);
    if (!w.window)
        return VideoStep::createWindow;
    if (request.fullscreen) {
        if (const VideoStep s = enterFullscreen(w, mode, desktop); s != VideoStep::ok)
            return s;
    } else if (!request.hidden) {
        placeWindow(w, fit, usable);
    }
    if (const VideoStep s = makeContext(w, attributesOk, profileOk, request.hidden); s != VideoStep::ok)
        return s;
    SDL_GL_GetDrawableSize(w.window, &w.obtained.pixelWidth, &w.obtained.pixelHeight);
    if (!request.hidden)
        SDL_RaiseWindow(w.window);
    return VideoStep::ok;
}

// SDL 2.26 takes X11 first where both are there, and a scaled Wayland
// desktop then shows the window enlarged by XWayland. A viewer's
// SDL_VIDEODRIVER is left alone; a hidden window is never seen and stays
// where it always went.
bool prefersWayland(const VideoRequest& request)
{
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    return !request.hidden && !(chosen && *chosen) && wayland && *wayland;
}

} // namespace

VideoStep buildVideoWindow(const VideoRequest& request, VideoWindow& w)
{
    if (prefersWayland(request)) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        const VideoStep s = buildOnDriver(request, w);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (s == VideoStep::ok)
            return s;
        // Whatever failed there, X11 (XWayland on a desktop) may still
        // work; the viewer is told only of the last attempt's failure.
        releaseVideoWindow(w);
    }
    return buildOnDriver(request, w);
}

// The desktop's GL keeps all of a context's state itself: nothing to drop.
void glContextReleased(SDL_GLContext) {}

VideoEvent pollOneVideoEvent()
{
    SDL_Event event;
    if (!takeOneEvent(event))
        return VideoEvent::none;
    switch (event.type) {
    case SDL_QUIT: return VideoEvent::quitRequest;
    case SDL_WINDOWEVENT:
        return event.window.event == SDL_WINDOWEVENT_CLOSE ? VideoEvent::quitRequest : VideoEvent::other;
    case SDL_KEYDOWN: return event.key.keysym.sym == SDLK_ESCAPE ? VideoEvent::quitRequest : VideoEvent::other;
    default: return VideoEvent::other;
    }
}

} // namespace platform
