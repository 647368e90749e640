// What the GL driver can draw, asked before the show's window exists.
#pragma once

namespace platform {

struct GLDrawLimits {
    int maxViewportWidth = 0;
    int maxViewportHeight = 0;
    int maxTextureSize = 0;
};

// Makes a small hidden window with a context of its own, reads the limits
// and releases both. False when no context can be had. Main thread.
bool probeGLDrawLimits(GLDrawLimits& limits);

} // namespace platform
