/*
 * Reads the driver's largest viewport and texture sizes through the context of a throwaway 16x16
 * hidden window, so the limits are known before the show's own window is made.
 */
#include "platform/gl_limits.h"

#include "platform/gl.h"
#include "platform/video.h"

namespace platform {

bool probeGLDrawLimits(GLDrawLimits& limits)
{
    VideoRequest request;
    request.width = 16;
    request.height = 16;
    request.hidden = true;
    request.title = "probe";
    VideoStep failed = VideoStep::ok;
    VideoWindow* window = createVideoWindow(request, failed);
    const bool ok = failed == VideoStep::ok;
    if (ok) {
        GLint viewport[2] = {0, 0};
        GLint texture = 0;
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
        limits = {viewport[0], viewport[1], texture};
    }
    // Reached on failure too, and `limits` is then left as the caller passed it.
    destroyVideoWindow(window);
    return ok;
}

} // namespace platform
