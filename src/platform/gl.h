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
} // namespace platform
