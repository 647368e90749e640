/*
 * Desktop drawing finishes with glFinish, which blocks until GL completes all commands.
 */
#include "platform/finish_drawing.h"

#include "platform/gl.h"

namespace platform {

void finishDrawing() { glFinish(); }

const char* finishDrawingHow() { return "glFinish"; }

} // namespace platform
