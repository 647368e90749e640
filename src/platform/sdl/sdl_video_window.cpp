#include "platform/sdl/sdl_video_window.h"

namespace platform {

bool setFrameBufferAttributes()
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

VideoWindow* createVideoWindow(const VideoRequest& request, VideoStep& failedStep)
{
    auto* result = new VideoWindow;
    failedStep = buildVideoWindow(request, *result);
    return result;
}

void releaseVideoWindow(VideoWindow& w)
{
    if (w.context) {
        SDL_GL_MakeCurrent(w.window, nullptr);
        SDL_GL_DeleteContext(w.context);
    }
    if (w.window)
        SDL_DestroyWindow(w.window);
    if (w.ownsVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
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

} // namespace platform
