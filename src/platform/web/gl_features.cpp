// WebGL 1: framebuffer objects always, no blit.
#include "platform/gl.h"

namespace platform {

bool hasFramebufferObjects() { return true; }

bool hasFramebufferBlit() { return false; }

void blitColourLinear(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint) {}

} // namespace platform
