// Every segment of the show drawn once before it plays, nothing presented.
// A browser compiles a scene's shaders and uploads its pictures only when
// the scene is first drawn, and the frame that does it reaches the screen a
// tenth or a fifth of a second late: a hard cut seen that much behind its
// music. Drawn while the viewer has yet to start the show, that cost is
// paid behind the loading screen instead.
#pragma once
#include <cstdint>

struct ShowAssets;

// Draws the first frame of each segment into the back buffer, then puts
// back what the scenes keep between frames (see SceneState), so that the
// show draws as if nothing had been drawn. The caller draws over the back
// buffer before anything is presented. `tickCount` is the show clock's raw
// reading. Main thread, GL context current.
void warmUpScenes(ShowAssets& assets, uint32_t tickCount);
