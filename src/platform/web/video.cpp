// The page's canvas as the show's window. The page sizes the canvas (its
// size in CSS pixels times the device pixel ratio, passed as the window
// size); there are no display modes, no window placement and no profile
// mask, which WebGL contexts refuse.
#include "platform/video.h"

#include "platform/gl.h"
#include "platform/sdl/sdl_video_window.h"

#include <SDL2/SDL.h>
#include <emscripten.h>

namespace platform {
namespace {
// iOS computes mediump in fragment shaders in 16 bits, and the bump and
// environment shading and the texture lookups band visibly. Every fragment
// shader on the new context, the show's and those the fixed-function
// emulation writes (always mediump), computes at highp where the fragment
// stage offers it.
// clang-format off
EM_JS(void, raiseFragmentPrecision, (), {
    var gl = GLctx;
    var high = gl.getShaderPrecisionFormat(gl.FRAGMENT_SHADER, gl.HIGH_FLOAT);
    if (!high || high.precision <= 0)
        return;
    var shaderSource = gl.shaderSource;
    gl.shaderSource = function(shader, source) {
        if (gl.getShaderParameter(shader, gl.SHADER_TYPE) === gl.FRAGMENT_SHADER)
            source = source.split('precision mediump float;').join('precision highp float;');
        return shaderSource.call(gl, shader, source);
    };
});
// clang-format on
} // namespace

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
    raiseFragmentPrecision();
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
