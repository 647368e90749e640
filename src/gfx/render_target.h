// A texture filled by copying a region of the window's back buffer, so a
// picture drawn into the frame can be scaled, blurred and drawn back. Every
// member draws into the back buffer, unless drawOffScreen() sends the
// target's own drawing into its texture.
//
// All members need the GL context current (main thread). Sizes are pixels.
#pragma once
#include "gfx/pixel_box.h"
#include "platform/gl.h"

#include <cstdint>

class RenderTarget {
public:
    // screenWidth x screenHeight is the window's size in pixels (its
    // drawable, larger than its size on a scaled desktop): the viewport
    // restored after every capture and the pixel scale of drawQuad (sizes
    // below 1 are taken as 1).
    RenderTarget(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight);
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    ~RenderTarget() = default; // the texture lives until the context goes away

    // Builds the black power-of-two texture (reusing `texture` when called
    // again). A size the driver cannot take as a texture or a viewport is
    // clamped to the largest power of two it takes, and width/height with it:
    // the target then captures a smaller region, which drawQuad stretches
    // back over the whole viewport. Likewise width/height never exceed the
    // screen size, and sizes below 1 become 1. Leaves the texture bound.
    void create(int32_t width, int32_t height);
    // The same with a further cap on each texture side (> 0), for callers
    // that want a smaller texture than the driver's limit.
    void create(int32_t width, int32_t height, int32_t sizeLimit);

    // From now on what is drawn between begin() and capture(), and the
    // blur, go straight into the texture through a framebuffer object (the
    // blur alternating between two textures): the same pictures without a
    // copy, and the window's pixels are left alone. False, changing nothing,
    // where the driver cannot draw into the texture or the target does not
    // fill it (the blur's clears would reach texels that copying leaves
    // black); create() goes back to copying in those cases.
    bool drawOffScreen();
    bool offScreen() const { return framebuffer != 0; }

    // Viewport (0, 0, width, height): the region capture copies. Off screen,
    // binds the target's framebuffer too.
    void begin();
    // Copies the back buffer's lower-left width x height pixels into the
    // texture (off screen: takes what was drawn since begin() and binds the
    // window's framebuffer again), leaves the texture bound and the viewport
    // the whole window.
    void capture();
    // The same, for a frame that differs from the one last captured only
    // inside `drawn` and inside what that capture was told was drawn: the
    // rest of the window must hold the same backdrop as then (a frame
    // cleared alike each time). Copies only those parts, which gives the
    // texture capture() would.
    void captureDrawnIn(const PixelBox& drawn);

    // The filters. All restore both matrices and leave GL_MODELVIEW current,
    // GL_TEXTURE_2D disabled and the depth test enabled.

    // The picture as one quad over the current viewport, moved by (x, y) and
    // enlarged by (growW, growH) window pixels. Colour, blending and texture
    // environment are taken as they are.
    void drawQuad(float x, float y, float growW, float growH);
    void drawFullScreen();
    // Adds the picture tinted by (r, g, b) and weighted by a. Ends with
    // blending disabled, factors (GL_SRC_ALPHA, GL_ONE), colour white, the
    // texture environment as it was.
    void drawAdditive(float r, float g, float b, float a);
    // Draws this picture at the destination's size and captures it there.
    // Ends with blending disabled and the destination's texture bound.
    void copyTo(RenderTarget& destination);
    // What capture() then copyTo(destination) would give the destination,
    // taken straight from the window's lower-left width x height pixels by
    // a filtered blit into a destination that draws off screen. This
    // target's texture is left as it was, and counts as differing from the
    // window everywhere. Ends with the destination's texture bound. False,
    // doing nothing, where the driver cannot blit or the destination is not
    // off screen.
    bool blitTo(RenderTarget& destination);
    // Box blur in place along (dirX, dirY): pass i sums 2 * radius + 1 copies
    // spaced i * spread target pixels apart, each weighted
    // strength / (2 * radius + 1), on black. Each pass blanks the whole
    // colour buffer (off screen: its own texture). Ends with blending
    // disabled, factors (GL_SRC_ALPHA, GL_ONE), colour white, clear colour
    // opaque black, and the viewport the whole window when a pass ran
    // (untouched otherwise).
    void blurPass(int32_t passes, int32_t radius, float spread, float strength, float dirX, float dirY);
    // All horizontal passes, then all vertical ones.
    void blur(int32_t passes, int32_t radius, float spread, float strength);
    // The same for a picture that is black outside `lit` (target pixels):
    // each pass draws its copies only where they can leave colour, which
    // gives the same picture for less work.
    void blur(int32_t passes, int32_t radius, float spread, float strength, const PixelBox& lit);

    GLuint texture = 0;
    int32_t width = 0; // captured region and target viewport
    int32_t height = 0;
    int32_t textureWidth = 0; // power of two >= width, at least 2
    int32_t textureHeight = 0;
    float maxU = 0.0f;       // width / textureWidth
    float maxV = 0.0f;       // height / textureHeight
    int32_t screenWidth = 0; // the window's client size
    int32_t screenHeight = 0;

private:
    void copyFromBackBuffer();
    bool makeSpare();
    void releaseOffScreen();
    // Off screen: binds the framebuffer with `picture` as its colour,
    // noting the window's framebuffer to come back to.
    void drawInto(GLuint picture);
    void blurPassWithin(int32_t passes, int32_t radius, float spread, float strength, float dirX, float dirY,
                        PixelBox& lit);
    PixelBox region() const { return {0, 0, width, height}; }
    bool fillsTexture() const { return width == textureWidth && height == textureHeight; }

    // Where the texture may differ from the backdrop: all of it until a
    // capture says otherwise.
    PixelBox drawnLast;
    // Every texel's alpha is 1: a blur pass cleared the whole region to an
    // alpha of 1, which adding can only keep there, before copying it.
    bool alphaOne = false;
    // Off screen: the framebuffer object, and the blur's other texture.
    GLuint framebuffer = 0;
    GLuint spare = 0;
    GLuint windowFramebuffer = 0;
};
