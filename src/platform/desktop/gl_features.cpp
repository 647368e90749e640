/*
 * Desktop GL feature checks: framebuffer objects come with GL 3.0 or the ARB extension, which also
 * bring blitting, done on colour only with linear filtering.
 */
#include "platform/gl.h"

namespace platform {

bool hasFramebufferObjects() { return epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object"); }

bool hasFramebufferBlit() { return hasFramebufferObjects(); }

void blitColourLinear(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1)
{
    glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

} // namespace platform
