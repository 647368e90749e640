// The one way the show reaches OpenGL: fixed-function GL with the entry
// points beyond 1.1, and GLU for the camera and mipmap helpers. Scenes
// include this, never SDL. The headers come from the platform the show is
// built for, whose folder is on the include path: platform/desktop (libepoxy
// and GLU) or platform/web (emscripten's headers, with the calls its GL
// emulation lacks routed to platform/web/gl_compat).
#pragma once
#include "platform_gl.h"

namespace platform {
// Whether the current context can draw into textures through framebuffer
// objects (WebGL always can).
bool hasFramebufferObjects();

// Whether the context can blit between framebuffers (WebGL 1 cannot).
bool hasFramebufferBlit();

// Copies the box (sx0, sy0)-(sx1, sy1) of the read framebuffer's colour
// onto (dx0, dy0)-(dx1, dy1) of the draw framebuffer's, scaled with linear
// filtering. Only where hasFramebufferBlit().
void blitColourLinear(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1);
} // namespace platform
