#include "app/bar_overlay.h"

#include "app/show_assets.h"
#include "effects/screen_quads.h"
#include "platform/gl.h"

void drawBarOverlay(ShowAssets& a)
{
    glColor3f(1, 1, 1);
    drawScreenQuad(-1, -0.75, -0.01, 1, -1, *a.bottom, 0.01, 0.01, 0.99, 0.99);
    drawScreenQuad(-1, 1, -0.1, 1, 0.75, *a.bottom, 0.01, 0.99, 0.99, 0.01);
}

PixelBox shownBetweenBars(int32_t width, int32_t height) { return {0, height / 8, width, (7 * height + 7) / 8}; }

namespace {
// Whether bars drawn now may be copied: over the whole window, with their
// edges between pixel centres, so that the rows they cover are certain
// (shownBetweenBars), and drawn as they are when laid back: blending off,
// their picture modulated by white.
bool copyable(int32_t width, int32_t height)
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    return viewport[0] == 0 && viewport[1] == 0 && viewport[2] == width && viewport[3] == height && height % 8 != 4 &&
           !glIsEnabled(GL_BLEND) && env == GL_MODULATE;
}
} // namespace

// Bars that replace their rows look the same in every such frame of one
// window size, so after drawing them once a copy is laid back instead: a
// software rasterizer takes about half the time for it. The scene under
// them leaves GL as it did when the copy was taken, so GL is asked only
// then.
void layBars(bool replacing, ShowAssets& a)
{
    if (!replacing) {
        drawBarOverlay(a);
        return;
    }
    const int32_t width = a.frameTarget->screenWidth;
    const int32_t height = a.frameTarget->screenHeight;
    if (a.barCopy.holds(width, height)) {
        a.barCopy.draw();
        return;
    }
    const bool copy = copyable(width, height);
    drawBarOverlay(a);
    if (copy) {
        const PixelBox shown = shownBetweenBars(width, height);
        a.barCopy.capture({{0, 0, width, shown.y0}, {0, shown.y1, width, height}}, width, height);
    }
}
