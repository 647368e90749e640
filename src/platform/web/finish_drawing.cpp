// A browser's glFinish returns at once (WebGL runs its commands in another
// process, later); reading a pixel back makes the page wait for them all.
#include "platform/finish_drawing.h"

#include "platform/gl.h"

namespace platform {

void finishDrawing()
{
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

const char* finishDrawingHow() { return "a one-pixel glReadPixels"; }

} // namespace platform
