// The probe's window: an SDL2 canvas with the GL context made the way the
// browser takes it (double buffer, depth 16, stencil 8, no profile mask).
// Stands in for platform/video.cpp until the web build has its own.
#include "platform/video.h"

#include <SDL2/SDL.h>

namespace platform {

// Holds the SDL window, its GL context and the size reported as obtained; createVideoWindow
// allocates it and destroyVideoWindow frees whichever parts were made.
struct VideoWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    VideoObtained obtained;
};

VideoWindow* createVideoWindow(const VideoRequest& request, VideoStep& failedStep)
{
    auto* w = new VideoWindow;
    // The object is returned even when a step fails, with failedStep naming the first step that
    // failed, so the caller still owns it and passes it to destroyVideoWindow.
    failedStep = VideoStep::ok;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        failedStep = VideoStep::initVideo;
        return w;
    }
    // SDL reads these attributes when the window and context are created, so they must be set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // The requested size is stored as obtained without reading back what SDL made.
    w->obtained.width = request.width;
    w->obtained.height = request.height;
    w->window = SDL_CreateWindow(request.title, 0, 0, request.width, request.height, SDL_WINDOW_OPENGL);
    if (!w->window) {
        failedStep = VideoStep::createWindow;
        return w;
    }
    w->context = SDL_GL_CreateContext(w->window);
    if (!w->context) {
        failedStep = VideoStep::createContext;
        return w;
    }
    if (SDL_GL_MakeCurrent(w->window, w->context) != 0)
        failedStep = VideoStep::makeCurrent;
    return w;
}

void destroyVideoWindow(VideoWindow* window)
{
    if (!window)
        return;
    // The context is deleted before the window it was made for.
    if (window->context)
        SDL_GL_DeleteContext(window->context);
    if (window->window)
        SDL_DestroyWindow(window->window);
    delete window;
}

VideoObtained videoWindowObtained(const VideoWindow* window) { return window ? window->obtained : VideoObtained{}; }
void* videoWindowHandle(VideoWindow* window) { return window ? window->window : nullptr; }
std::string videoErrorText() { return SDL_GetError(); }
void swapVideoWindow(VideoWindow* window) { SDL_GL_SwapWindow(window->window); }

VideoEvent pollOneVideoEvent()
{
    SDL_Event event;
    // Takes at most one queued event per call; every type but SDL_QUIT maps to other.
    if (!SDL_PollEvent(&event))
        return VideoEvent::none;
    return event.type == SDL_QUIT ? VideoEvent::quitRequest : VideoEvent::other;
}

} // namespace platform
