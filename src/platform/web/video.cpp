// The page's canvas as the show's window. The page sizes the canvas (its
// size in CSS pixels times the device pixel ratio, passed as the window
// size); there are no display modes, no window placement and no profile
// mask, which WebGL contexts refuse.
#include "platform/video.h"

#include <SDL2/SDL.h>

namespace platform {

struct VideoWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool ownsVideo = false;
    VideoObtained obtained;
};

namespace {
bool setGlAttributes()
{
    bool ok = true;
    ok &= SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8) == 0;
    return ok;
}

VideoStep buildWindow(const VideoRequest& request, VideoWindow& w)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return VideoStep::initVideo;
    w.ownsVideo = true;
    w.obtained.width = request.width;
    w.obtained.height = request.height;
    w.obtained.pacedByHost = true;
    if (!setGlAttributes())
        return VideoStep::choosePixelFormat;
    // Full screen is the page's business (its button and the F key).
    w.window = SDL_CreateWindow(request.title, 0, 0, request.width, request.height, SDL_WINDOW_OPENGL);
    if (!w.window)
        return VideoStep::createWindow;
    w.context = SDL_GL_CreateContext(w.window);
    if (!w.context)
        return VideoStep::createContext;
    if (SDL_GL_MakeCurrent(w.window, w.context) != 0)
        return VideoStep::makeCurrent;
    // The browser presents once per animation frame by itself.
    SDL_GL_SetSwapInterval(0);
    return VideoStep::ok;
}
} // namespace

VideoWindow* createVideoWindow(const VideoRequest& request, VideoStep& failedStep)
{
    auto* result = new VideoWindow;
    failedStep = buildWindow(request, *result);
    return result;
}

void destroyVideoWindow(VideoWindow* window)
{
    if (!window)
        return;
    if (window->context) {
        SDL_GL_MakeCurrent(window->window, nullptr);
        SDL_GL_DeleteContext(window->context);
    }
    if (window->window)
        SDL_DestroyWindow(window->window);
    if (window->ownsVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    delete window;
}

VideoObtained videoWindowObtained(const VideoWindow* window) { return window ? window->obtained : VideoObtained{}; }

void* videoWindowHandle(VideoWindow* window) { return window ? window->window : nullptr; }

std::string videoErrorText() { return SDL_GetError(); }

void swapVideoWindow(VideoWindow* window)
{
    if (window && window->window && window->context)
        SDL_GL_SwapWindow(window->window);
}

// A page is never closed from inside; Escape leaves full screen in the
// browser and must not end the show.
VideoEvent pollOneVideoEvent()
{
    SDL_Event event;
    if (!SDL_PollEvent(&event))
        return VideoEvent::none;
    return event.type == SDL_QUIT ? VideoEvent::quitRequest : VideoEvent::other;
}

} // namespace platform
