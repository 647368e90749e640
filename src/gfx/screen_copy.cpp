/*
 * Copies chosen boxes of the back buffer into one texture and later lays them back where they were
 * taken. capture clips each box to the window and stacks the boxes as bands in the texture, each
 * starting at column 0 on the row after the one before. It records each band's window box and
 * first row, plus the window size. For example, boxes of 100x20 and 60x30 give bands at rows 0 and
 * 20 and a 128x64 texture. draw turns every band into one quad, inside a ReplacingState that sets
 * the state it needs and puts the rest back.
 */
#include "gfx/screen_copy.h"

#include "gfx/matrix_stack.h"
#include "gfx/texture_sides.h"

#include <algorithm>

namespace {

// The state draw() changes, put back as found when it ends.
class ReplacingState {
public:
    // The blend and depth flags and the texture environment mode are read before anything is
    // changed, so the destructor can restore them.
    ReplacingState() : blend(glIsEnabled(GL_BLEND)), depthTest(glIsEnabled(GL_DEPTH_TEST))
    {
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        pushIdentityMatrices();
    }
    // Runs when draw returns. The matrices are popped first, undoing the push made in the
    // constructor.
    ~ReplacingState()
    {
        popMatrices();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
        glDisable(GL_TEXTURE_2D); // as documented, whatever it was
        if (depthTest)
            glEnable(GL_DEPTH_TEST);
        if (blend)
            glEnable(GL_BLEND);
    }
    ReplacingState(const ReplacingState&) = delete;
    ReplacingState& operator=(const ReplacingState&) = delete;

private:
    bool blend;
    bool depthTest;
    GLint envMode = GL_MODULATE;
};

} // namespace

bool ScreenCopy::capture(const std::vector<PixelBox>& boxes, int32_t screenWidth, int32_t screenHeight)
{
    // Forgetting first means every early false return below leaves nothing held, so holds is false
    // after a failed capture.
    forget();
    std::vector<Band> taken;
    int32_t rows = 0;
    int32_t widest = 0;
    for (const PixelBox& b : boxes) {
        const PixelBox box = intersect(b, {0, 0, screenWidth, screenHeight});
        if (box.empty())
            continue;
        // A band's row is the total height of the bands before it, so no two bands overlap in the
        // texture.
        taken.push_back({box, rows});
        rows += box.height();
        widest = std::max(widest, box.width());
    }
    if (taken.empty())
        return false;

    // A side larger than the driver allows fails here, before any texture is allocated.
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    const int32_t w = powerOfTwoAtLeast(widest);
    const int32_t h = powerOfTwoAtLeast(rows);
    if (w > maxSide || h > maxSide)
        return false;
    // The texture object is made once and then reused by later captures; only its storage is
    // redefined.
    if (texture == 0)
        glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Every texel drawn back is copied first, so the texture starts undefined.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The allocation can fail in the driver, and that must be reported as false before any copy
    // writes to the texture.
    if (glGetError() == GL_OUT_OF_MEMORY)
        return false;
    // Laid back texel on pixel: nearest sampling reproduces each exactly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Each box goes into its own band at column 0, reading from its window position.
    for (const Band& band : taken)
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, band.row, band.box.x0, band.box.y0, band.box.width(),
                            band.box.height());
    textureWidth = w;
    textureHeight = h;
    // The window size is stored last, once everything has succeeded. holds and draw both depend on
    // width being nonzero.
    width = screenWidth;
    height = screenHeight;
    bands = std::move(taken);
    return true;
}

bool ScreenCopy::holds(int32_t screenWidth, int32_t screenHeight) const
{
    // A width of 0 means nothing is held, so a 0 x 0 window never matches.
    return width > 0 && width == screenWidth && height == screenHeight;
}

void ScreenCopy::forget()
{
    width = 0;
    height = 0;
    bands.clear();
}

void ScreenCopy::draw() const
{
    // After forget or a failed capture there is nothing to draw.
    if (width <= 0)
        return;
    const ReplacingState state;
    glBindTexture(GL_TEXTURE_2D, texture);
    // Box edges fall on pixel edges, so every pixel centre samples the
    // middle of its own texel.
    const auto x = [&](int32_t px) { return static_cast<float>(2.0 * px / width - 1.0); };
    // Maps a window row to normalised device y. In a 600-row window, row 300 maps to 0.
    const auto y = [&](int32_t py) { return static_cast<float>(2.0 * py / height - 1.0); };
    // Divides by the power-of-two texture side, so a band uses only its own part of the texture. A
    // 100-wide band in a 128-wide texture ends at s = 0.78125.
    const auto s = [&](int32_t texel) { return static_cast<float>(static_cast<double>(texel) / textureWidth); };
    const auto t = [&](int32_t texel) { return static_cast<float>(static_cast<double>(texel) / textureHeight); };
    glBegin(GL_QUADS); // counter-clockwise: front-facing
    for (const Band& b : bands) {
        // One past the band's last texture row, matching box.y1 on screen.
        const int32_t top = b.row + b.box.height();
        glTexCoord2f(s(0), t(b.row));
        glVertex3f(x(b.box.x0), y(b.box.y0), 0.0f);
        glTexCoord2f(s(b.box.width()), t(b.row));
        glVertex3f(x(b.box.x1), y(b.box.y0), 0.0f);
        glTexCoord2f(s(b.box.width()), t(top));
        glVertex3f(x(b.box.x1), y(b.box.y1), 0.0f);
        glTexCoord2f(s(0), t(top));
        glVertex3f(x(b.box.x0), y(b.box.y1), 0.0f);
    }
    glEnd();
}
