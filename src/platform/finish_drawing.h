// Waiting until the GL has carried out what it was given, so that a frame
// is timed to its completion rather than to the return of its last call.
// Main thread, GL context current.
#pragma once

namespace platform {

// Blocks until every GL command issued so far has been carried out.
void finishDrawing();
// How finishDrawing waits, as a benchmark's table head says it.
const char* finishDrawingHow();

} // namespace platform
