// The page's canvas as the show's window. The page sizes the canvas (its
// size in CSS pixels times the device pixel ratio, passed as the window
// size); there are no display modes, no window placement and no profile
// mask, which WebGL contexts refuse.
#include "platform/video.h"

#include "platform/gl.h"
#include "platform/sdl/sdl_video_window.h"

#include <SDL2/SDL.h>

namespace platform {

VideoStep buildVideoWindow(const VideoRequest& request, VideoWindow& w)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return VideoStep::initVideo;
    w.ownsVideo = true;
    w.obtained.width = request.width;
    w.obtained.height = request.height;
    w.obtained.pixelWidth = request.width; // the page has already counted in device pixels
    w.obtained.pixelHeight = request.height;
    w.obtained.pacedByHost = true;
    if (!setFrameBufferAttributes())
        return VideoStep::choosePixelFormat;
    // Full screen is the page's business (its button and the F key).
    w.window = SDL_CreateWindow(request.title, 0, 0, request.width, request.height, SDL_WINDOW_OPENGL);
    if (!w.window)
        return VideoStep::createWindow;
    if (const VideoStep s = createCurrentContext(w); s != VideoStep::ok)
        return s;
    // The browser presents once per animation frame by itself.
    SDL_GL_SetSwapInterval(0);
    return VideoStep::ok;
}

// The page's GL supplies keep state per context, by its address.
void glContextReleased(SDL_GLContext context) { glcompat::forgetContext(context); }

// A page is never closed from inside; Escape leaves full screen in the
// browser and must not end the show.
VideoEvent pollOneVideoEvent()
{
    SDL_Event event;
    if (!takeOneEvent(event))
        return VideoEvent::none;
    return event.type == SDL_QUIT ? VideoEvent::quitRequest : VideoEvent::other;
}

} // namespace platform
