// The glowing-model scene's inputs as the show makes them: its assets from
// the run folder, its two render targets and a cleared frame to draw on.
// Everything here needs a current GL context.
#pragma once
#include "gfx/model.h"
#include "gfx/render_target.h"
#include "gfx/texture.h"
#include "platform/gl.h"

#include <cstdint>

// The model and its environment picture, generated into the run folder.
struct GlowAssets {
    GlowAssets() : model("data/rarkube.ebr"), door("data/door.jpg") {}
    bool ready() const { return model.meshCount > 0 && door.loaded; }
    Model model;
    GLWrapper::Texture door;
};

// The frame target at the window's size and the 128 x 128 glow target, as
// the show builds them. A frameSideLimit > 0 clamps the frame target's
// texture sides to it, so the frame is captured smaller and stretched back.
struct GlowTargets {
    GlowTargets(int width, int height, int32_t frameSideLimit = 0)
        : frame(width, height, width, height), glow(128, 128, width, height)
    {
        if (frameSideLimit > 0)
            frame.create(width, height, frameSideLimit);
    }
    RenderTarget frame;
    RenderTarget glow;
};

// A fresh frame over the whole window: cleared to the background colour,
// both matrices identity, GL_MODELVIEW current, colour white.
inline void startGlowFrame(int width, int height, float r, float g, float b, float a)
{
    glViewport(0, 0, width, height);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
}
