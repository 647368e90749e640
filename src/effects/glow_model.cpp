#include "effects/glow_model.h"

#include "effects/screen_quads.h"
#include "gfx/model.h"
#include "gfx/pixel_box.h"
#include "gfx/render_target.h"
#include "gfx/screen_footprint.h"
#include "gfx/texture.h"
#include "platform/gl.h"

#include <cmath>

namespace {

constexpr int32_t blurPasses = 3;
constexpr int32_t blurRadius = 1;
constexpr float blurSpread = 1.0f;

// Limits clears and drawing to a box of the window while it lives; the
// scissor test and box are as before afterwards.
class ScissorBox {
public:
    explicit ScissorBox(const PixelBox& box)
    {
        glPushAttrib(GL_SCISSOR_BIT);
        glScissor(box.x0, box.y0, box.width(), box.height());
        glEnable(GL_SCISSOR_TEST);
    }
    ~ScissorBox() { glPopAttrib(); }
    ScissorBox(const ScissorBox&) = delete;
    ScissorBox& operator=(const ScissorBox&) = delete;
};

PixelBox corner(const RenderTarget& target) { return {0, 0, target.width, target.height}; }

// One axis of glowReach: frame pixels [from, to) to the window pixels the
// glow can light, for a glow target of `glowSize` texels over `frameSize`
// pixels. Every step may reach a texel or a pixel further than its exact
// span, in case the rasteriser's sample positions fall between them.
void reachAlong(int32_t& from, int32_t& to, int32_t frameSize, int32_t glowSize)
{
    const double texelsPerPixel = static_cast<double>(glowSize) / frameSize;
    // The shrink samples each texel's centre bilinearly from the frame.
    double lo = std::floor((from - 1) * texelsPerPixel) - 1;
    double hi = std::ceil((to + 1) * texelsPerPixel) + 1;
    // Blur pass i adds copies radius * i * spread texels away on each side.
    for (int32_t i = 1; i <= blurPasses; ++i) {
        const double step = std::ceil(blurRadius * i * static_cast<double>(blurSpread)) + 1;
        lo -= step;
        hi += step;
    }
    // The glow is magnified bilinearly over the window.
    from = static_cast<int32_t>(std::floor((lo - 1) / texelsPerPixel)) - 1;
    to = static_cast<int32_t>(std::ceil((hi + 1) / texelsPerPixel)) + 1;
}

// One axis of the glow texels the shrink can light from frame pixels
// [from, to): each texel's centre samples the pixels within one pixel of
// it, and a pixel and a texel more are allowed for rounding.
void shrunkAlong(int32_t& from, int32_t& to, int32_t frameSize, int32_t glowSize)
{
    const double texelsPerPixel = static_cast<double>(glowSize) / frameSize;
    from = static_cast<int32_t>(std::floor((from - 1.5) * texelsPerPixel - 0.5)) - 1;
    to = static_cast<int32_t>(std::floor((to + 1.5) * texelsPerPixel - 0.5)) + 2;
}

using GrowAlong = void (*)(int32_t& from, int32_t& to, int32_t frameSize, int32_t glowSize);

// `drawn` grown along both axes by `along`, kept within `limit`.
PixelBox grown(const PixelBox& drawn, GrowAlong along, const RenderTarget& frame, const RenderTarget& glow,
               const PixelBox& limit)
{
    if (drawn.empty())
        return {};
    PixelBox box = drawn;
    along(box.x0, box.x1, frame.width, glow.width);
    along(box.y0, box.y1, frame.height, glow.height);
    return intersect(box, limit);
}

// The glow texels that are not black after the shrink when the frame is
// black outside `drawn`.
PixelBox shrunkLit(const PixelBox& drawn, const RenderTarget& frame, const RenderTarget& glow)
{
    return grown(drawn, shrunkAlong, frame, glow, corner(glow));
}

// The window pixels the blurred glow can light when the frame is black
// outside `drawn`: everywhere else it adds nothing.
PixelBox glowReach(const PixelBox& drawn, const RenderTarget& frame, const RenderTarget& glow)
{
    return grown(drawn, reachAlong, frame, glow, {0, 0, frame.screenWidth, frame.screenHeight});
}

void drawModel(int32_t showTime, Model* model, GLWrapper::Texture* environment)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(65.0, static_cast<double>(1.333f), 1.0, 1900.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(10.0, 10.0, 100.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    const float seconds = static_cast<float>(showTime / 1000.0);
    const float angle = seconds * 70.0f;
    glRotatef(angle, 0.0f, 0.0f, 1.0f);

    enableSphereMap();
    environment->enable();
    model->draw();
    environment->disable();
    disableSphereMap();
}

} // namespace

void sceneGlowModel(int32_t showTime, Model* model, GLWrapper::Texture* environment, RenderTarget* frame,
                    RenderTarget* glow, float strength, GlowBackdrop backdrop, const PixelBox& shown)
{
    const PixelBox visible = intersect(shown, {0, 0, frame->screenWidth, frame->screenHeight});
    frame->begin();
    drawModel(showTime, model, environment);
    const bool oneToOne = frame->width == frame->screenWidth && frame->height == frame->screenHeight;
    // Around the model a black backdrop neither changes between frames nor
    // glows, so the copy and the glow can keep to the model's surroundings.
    const bool keepToModel = oneToOne && backdrop == GlowBackdrop::clearedBlack;
    // Drawn back 1:1 the frame reproduces itself pixel for pixel, and only
    // the corner that the shrink and the blur use changes after the capture
    // (none when the glow is drawn off screen): restoring the part of that
    // corner that is shown gives the same frame.
    const PixelBox restored = oneToOne && !glow->offScreen() ? intersect(corner(*glow), visible) : PixelBox{};
    const PixelBox drawn = keepToModel ? modelFootprint(*model) : PixelBox{};
    // Drawn back 1:1 and with nothing to restore, the frame's own copy
    // would only feed the shrink, which a blit can take from the window.
    if (!(oneToOne && frame->blitTo(*glow))) {
        if (keepToModel)
            frame->captureDrawnIn(drawn);
        else
            frame->capture();
        // Shrink, blur, then lay the frame back with the blurred copy added.
        // The software rasterizer pays for every pixel, so nothing is drawn
        // that the finished frame cannot show.
        frame->copyTo(*glow);
    }
    {
        // The blur's clears would blank the whole window; all of it is
        // redrawn below, so blanking the glow target's corner is enough.
        const ScissorBox scissor(corner(*glow));
        const PixelBox lit = keepToModel ? shrunkLit(drawn, *frame, *glow) : corner(*glow);
        glow->blur(blurPasses, blurRadius, blurSpread, strength, lit);
    }
    if (oneToOne) {
        if (!restored.empty()) {
            const ScissorBox scissor(restored);
            frame->drawFullScreen();
        }
    } else {
        const ScissorBox scissor(visible);
        frame->drawFullScreen(); // clamped: stretched over the whole window
    }
    {
        // Beyond the model's surroundings the glow adds nothing on black.
        const ScissorBox scissor(keepToModel ? intersect(glowReach(drawn, *frame, *glow), visible) : visible);
        glow->drawAdditive(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // The closing capture's picture is never read (the next frame captures
    // afresh before any use); what it leaves behind is the frame target's
    // texture bound and the whole-window viewport.
    glBindTexture(GL_TEXTURE_2D, frame->texture);
    glViewport(0, 0, frame->screenWidth, frame->screenHeight);
}
