/*
 * Shared SDL window lifetime: createVideoWindow allocates a VideoWindow and runs the platform's
 * buildVideoWindow on it, returning the object even when a step failed. releaseVideoWindow undoes
 * what was made in reverse order (context, window, video subsystem), and destroyVideoWindow frees
 * it.
 */
#include "platform/sdl/sdl_video_window.h"

namespace platform {

bool setFrameBufferAttributes()
{
    // `&=` keeps setting every attribute after one is refused; the result is false if any failed.
    bool ok = true;
    ok &= SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16) == 0;
    ok &= SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8) == 0;
    return ok;
}

VideoStep createCurrentContext(VideoWindow& w)
{
    w.context = SDL_GL_CreateContext(w.window);
    if (!w.context)
        return VideoStep::createContext;
    // The context stays in `w` even when making it current fails, so releaseVideoWindow still
    // deletes it.
    return SDL_GL_MakeCurrent(w.window, w.context) == 0 ? VideoStep::ok : VideoStep::makeCurrent;
}

VideoWindow* createVideoWindow(const VideoRequest& request, VideoStep& failedStep)
{
    auto* result = new VideoWindow;
    failedStep = buildVideoWindow(request, *result);
    return result;
}

void releaseVideoWindow(VideoWindow& w)
{
    if (w.context) {
        // The platform's hook runs before the context is unbound and deleted.
        glContextReleased(w.context);
        SDL_GL_MakeCurrent(w.window, nullptr);
        SDL_GL_DeleteContext(w.context);
    }
    if (w.window)
        SDL_DestroyWindow(w.window);
    if (w.ownsVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Emptied so a second release finds nothing to free.
    w = VideoWindow{};
}

void destroyVideoWindow(VideoWindow* window)
{
    if (!window)
        return;
    releaseVideoWindow(*window);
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

bool takeOneEvent(SDL_Event& event)
{
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    SDL_FlushEvent(SDL_FINGERMOTION);
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

} // namespace platform
