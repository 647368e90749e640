// The one way the show reaches OpenGL: libepoxy for the entry points beyond
// 1.1, GLU for the camera and mipmap helpers. Scenes include this, never SDL.
// The web build gets emscripten's headers instead, and the calls its GL
// emulation lacks are routed to platform/web/gl_compat.
#pragma once
#ifdef __EMSCRIPTEN__
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include "platform/web/gl_compat.h"
#else
#include <epoxy/gl.h>
#include <GL/glu.h>
#endif

namespace platform {
// Whether the current context can draw into textures through framebuffer
// objects (WebGL always can).
inline bool hasFramebufferObjects()
{
#ifdef __EMSCRIPTEN__
    return true;
#else
    return epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object");
#endif
}

// Whether the context can blit between framebuffers (WebGL 1 cannot).
inline bool hasFramebufferBlit()
{
#ifdef __EMSCRIPTEN__
    return false;
#else
    return hasFramebufferObjects();
#endif
}

// Copies the box (sx0, sy0)-(sx1, sy1) of the read framebuffer's colour
// onto (dx0, dy0)-(dx1, dy1) of the draw framebuffer's, scaled with linear
// filtering. Only where hasFramebufferBlit().
inline void blitColourLinear(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1)
{
#ifdef __EMSCRIPTEN__
    (void)sx0, (void)sy0, (void)sx1, (void)sy1, (void)dx0, (void)dy0, (void)dx1, (void)dy1;
#else
    glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, GL_COLOR_BUFFER_BIT, GL_LINEAR);
#endif
}
} // namespace platform
