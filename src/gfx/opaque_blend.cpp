/*
 * Turns blending off around opaque drawing when the current state is plain alpha blending, and
 * turns it back on when the guard goes out of scope. colourIsOpaque tests the current colour's
 * alpha.
 */
#include "gfx/opaque_blend.h"

#include "platform/gl.h"

BlendOffWhereOpaque::BlendOffWhereOpaque(bool opaque)
{
    if (!opaque || !glIsEnabled(GL_BLEND))
        return;
    GLint srcRgb = 0, dstRgb = 0, srcAlpha = 0, dstAlpha = 0, equation = 0, equationAlpha = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equationAlpha);
    // All six settings must match exactly; any other blend setup leaves blending on.
    if (srcRgb == GL_SRC_ALPHA && dstRgb == GL_ONE_MINUS_SRC_ALPHA && srcAlpha == GL_SRC_ALPHA &&
        dstAlpha == GL_ONE_MINUS_SRC_ALPHA && equation == GL_FUNC_ADD && equationAlpha == GL_FUNC_ADD) {
        // Remembered so the destructor re-enables only what this object disabled.
        turnedOff = true;
        glDisable(GL_BLEND);
    }
}

BlendOffWhereOpaque::~BlendOffWhereOpaque()
{
    if (turnedOff)
        glEnable(GL_BLEND);
}

bool colourIsOpaque()
{
    GLfloat colour[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // An exact comparison, so an alpha even slightly below 1 counts as not opaque.
    return colour[3] == 1.0f;
}
