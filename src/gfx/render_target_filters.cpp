// The drawing members of RenderTarget: draw back, add on top, resample and
// blur by repeated capture. Fixed-function only: textured quads, additive
// blending and copies from the back buffer.
#include "gfx/render_target.h"

#include "gfx/matrix_stack.h"

#include <cmath>
#include <utility>

namespace {

// The whole picture (texture coordinates up to maxU, maxV) on the rectangle
// (x0, y0) to (x1, y1) in normalised device coordinates.
void pictureQuad(float x0, float y0, float x1, float y1, float maxU, float maxV)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(x0, y0, 0.0f);
    glTexCoord2f(maxU, 0.0f);
    glVertex3f(x1, y0, 0.0f);
    glTexCoord2f(maxU, maxV);
    glVertex3f(x1, y1, 0.0f);
    glTexCoord2f(0.0f, maxV);
    glVertex3f(x0, y1, 0.0f);
    glEnd();
}

// A pass's copies lie up to radius * i * spread pixels off along (dirX,
// dirY); each samples bilinearly, so a pixel more for rounding.
PixelBox grownByPass(const PixelBox& lit, int32_t i, int32_t radius, float spread, float dirX, float dirY)
{
    if (lit.empty())
        return lit;
    const double reach = radius * i * static_cast<double>(spread);
    const auto by = [&](float dir) { return static_cast<int32_t>(std::ceil(std::fabs(dir * reach))) + 1; };
    return {lit.x0 - by(dirX), lit.y0 - by(dirY), lit.x1 + by(dirX), lit.y1 + by(dirY)};
}

} // namespace

void RenderTarget::drawQuad(float x, float y, float growW, float growH)
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDisable(GL_DEPTH_TEST);
    pushIdentityMatrices();

    const float sw = static_cast<float>(screenWidth);
    const float sh = static_cast<float>(screenHeight);
    const float x0 = x / sw * 2.0f - 1.0f;
    const float y0 = y / sh * 2.0f - 1.0f;
    const float growX = growW / sw * 2.0f;
    const float growY = growH / sh * 2.0f;
    const float x1 = x0 + 2.0f + growX;
    const float y1 = y0 + 2.0f + growY;
    pictureQuad(x0, y0, x1, y1, maxU, maxV);

    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
}

void RenderTarget::drawFullScreen() { drawQuad(0.0f, 0.0f, 0.0f, 0.0f); }

// The software rasterizer pays for every step of every pixel, so the
// glow's full-window add is drawn with the cheapest state that gives the
// same pixels: modulated by unlit white a texel stays itself, so replacing
// gives the same fragment; and where every texel the quad can sample has
// an alpha of 1 (no texels beyond the picture), weighting by it is
// multiplying by 1.
void RenderTarget::drawAdditive(float r, float g, float b, float a)
{
    glEnable(GL_BLEND);
    glColor4f(r, g, b, a);
    GLint env = 0;
    if (r == 1.0f && g == 1.0f && b == 1.0f && a == 1.0f && !glIsEnabled(GL_LIGHTING))
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    const bool asItIs = env == GL_MODULATE;
    const bool unweighted = asItIs && alphaOne && width == textureWidth && height == textureHeight;
    glBlendFunc(unweighted ? GL_ONE : GL_SRC_ALPHA, GL_ONE);
    if (asItIs)
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    drawFullScreen();
    if (asItIs)
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
}

void RenderTarget::copyTo(RenderTarget& destination)
{
    destination.begin();
    glDisable(GL_BLEND);
    drawFullScreen();
    destination.capture();
}

bool RenderTarget::blitTo(RenderTarget& destination)
{
    if (!destination.offScreen() || !platform::hasFramebufferBlit())
        return false;
    destination.drawInto(destination.texture);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, destination.windowFramebuffer);
    platform::blitColourLinear(0, 0, width, height, 0, 0, destination.width, destination.height);
    glBindFramebuffer(GL_FRAMEBUFFER, destination.windowFramebuffer);
    glBindTexture(GL_TEXTURE_2D, destination.texture);
    drawnLast = region();
    destination.drawnLast = destination.region();
    destination.alphaOne = false;
    return true;
}

void RenderTarget::blurPass(int32_t passes, int32_t radius, float spread, float strength, float dirX, float dirY)
{
    PixelBox lit = region();
    blurPassWithin(passes, radius, spread, strength, dirX, dirY, lit);
}

// Outside `lit` every copy would add black, and the clear's alpha of 1 can
// only stay 1 under additive blending: drawing the copies only inside what
// they can light (grown each pass) leaves every pixel as drawing them all.
void RenderTarget::blurPassWithin(int32_t passes, int32_t radius, float spread, float strength, float dirX, float dirY,
                                  PixelBox& lit)
{
    pushIdentityMatrices();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // Every tap carries an equal share, so strength 1 keeps the brightness.
    const float tapWeight = static_cast<float>(static_cast<double>(strength) / (2.0 * radius + 1.0));
    glColor4f(1.0f, 1.0f, 1.0f, tapWeight);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);

    // spread target pixels in normalised device units, per axis, so that a
    // vertical pass on a target that is not square is spaced in pixels too.
    // Each pass's clear leaves an alpha of 1 over the whole region unless a
    // scissor keeps it from part of it.
    GLint scissor[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    const bool clearsAll =
        !glIsEnabled(GL_SCISSOR_TEST) ||
        intersect({scissor[0], scissor[1], scissor[0] + scissor[2], scissor[1] + scissor[3]}, region()) == region();
    const float stepX = spread * 2.0f / static_cast<float>(width);
    const float stepY = spread * 2.0f / static_cast<float>(height);
    for (int32_t i = 1; i <= passes; ++i) {
        if (framebuffer != 0)
            drawInto(spare); // read `texture`, draw the pass into the other
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const double spacingX = i * static_cast<double>(stepX);
        const double spacingY = i * static_cast<double>(stepY);
        lit = intersect(grownByPass(lit, i, radius, spread, dirX, dirY), region());
        const bool everywhere = lit == region();
        if (!everywhere) {
            glPushAttrib(GL_SCISSOR_BIT);
            glScissor(lit.x0, lit.y0, lit.width(), lit.height());
            glEnable(GL_SCISSOR_TEST);
        }
        for (int32_t j = -radius; j <= radius && !lit.empty(); ++j) {
            const double ox = dirX * (j * spacingX);
            const double oy = dirY * (j * spacingY);
            pictureQuad(static_cast<float>(ox - 1.0), static_cast<float>(oy - 1.0), static_cast<float>(ox + 1.0),
                        static_cast<float>(oy + 1.0), maxU, maxV);
        }
        if (!everywhere)
            glPopAttrib();
        // The next pass reads this pass's result.
        if (framebuffer != 0) {
            std::swap(texture, spare);
            glBindTexture(GL_TEXTURE_2D, texture);
            drawnLast = region();
        } else {
            copyFromBackBuffer();
        }
        alphaOne = clearsAll;
        glViewport(0, 0, screenWidth, screenHeight);
    }
    if (framebuffer != 0 && passes > 0)
        glBindFramebuffer(GL_FRAMEBUFFER, windowFramebuffer);

    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    popMatrices();
    glEnable(GL_DEPTH_TEST);
}

void RenderTarget::blur(int32_t passes, int32_t radius, float spread, float strength)
{
    blur(passes, radius, spread, strength, region());
}

void RenderTarget::blur(int32_t passes, int32_t radius, float spread, float strength, const PixelBox& lit)
{
    PixelBox reach = intersect(lit, region());
    blurPassWithin(passes, radius, spread, strength, 1.0f, 0.0f, reach);
    blurPassWithin(passes, radius, spread, strength, 0.0f, 1.0f, reach);
}
