/*
 * Checks the screen-space quad helpers through OpenGL feedback and read-back pixels.
 * drawScreenQuad and drawScreenImage place a textured quad directly in clip coordinates whatever
 * matrices the caller left, drawImageRollUp splits a picture at a line that moves over two
 * seconds, and the sphere-map switches toggle texture generation. Feedback tests compare each
 * corner's window position, depth and texture coordinates, while pixel tests draw into a real
 * window and read colours back. The parameterised suite draws each case twice, through
 * drawScreenQuad and through plainScreenQuad, and requires identical bytes and the same GL state
 * afterwards.
 */
#include "effects/screen_quads.h"
#include "gfx/texture.h"
#include "gl_fixture.h"
#include "glf_fixture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

constexpr int side = 64; // window size; clip x or y of -1..1 maps to 0..64

// Window point of clip coordinate c.
float windowOf(double c) { return static_cast<float>((c + 1) / 2 * side); }

// A texture without an image: the feedback still carries its coordinates.
GLWrapper::Texture blankTexture() { return GLWrapper::Texture("no-picture-here.png"); }

// Window depth is clip z mapped from -1..1 to 0..1, so z = -0.25 must arrive as 0.375; s and t are
// compared with a tolerance because the feedback stores them as floats.
void expectCorner(const FeedbackVertex& v, double x, double y, double z, double s, double t)
{
    EXPECT_FLOAT_EQ(v.x, windowOf(x));
    EXPECT_FLOAT_EQ(v.y, windowOf(y));
    EXPECT_NEAR(v.z, (z + 1) / 2, 1e-6);
    EXPECT_NEAR(v.s, s, 1e-6);
    EXPECT_NEAR(v.t, t, 1e-6);
}

} // namespace

// The corners go out as (x1,y1), (x1,y2), (x2,y2), (x2,y1), so the winding depends only on the
// call's order: top-left to bottom-right runs down, right, then up, which is counter-clockwise,
// while bottom-left to top-right runs up, right, then down and is expected to be culled.
TEST(ScreenQuad, CornersFollowTheCallAndCullingDecidesWhatShows)
{
    GlTestWindow w(side, side);
    ASSERT_TRUE(w.isReady());
    GLWrapper::Texture texture = blankTexture();
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
        bool drawn;
    };
    const Case cases[] = {
        {"top-left to bottom-right", -1, 1, 0.5, -0.5, true},
        {"bottom-right to top-left", 0.5, -0.5, -1, 1, true},
        {"bottom-left to top-right runs clockwise", -1, -1, 1, 1, false},
        {"top-right to bottom-left runs clockwise", 1, 1, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto quads = quadsFromFeedback(
            captureFeedback([&] { drawScreenQuad(c.x1, c.y1, -0.25, c.x2, c.y2, texture, 0.1, 0.2, 0.7, 0.9); }));
        // The feedback must still group into whole quads even when culling leaves nothing, so an
        // empty list and a parse failure stay distinct.
        ASSERT_TRUE(quads.has_value());
        if (!c.drawn) {
            EXPECT_TRUE(quads->empty());
            continue;
        }
        ASSERT_EQ(quads->size(), 1u);
        const FeedbackQuad& q = quads->front();
        // The texture coordinates pair with the corners as the call gives them: s1 goes with x1,
        // and t1 goes with y1.
        expectCorner(q[0], c.x1, c.y1, -0.25, 0.1, 0.2);
        expectCorner(q[1], c.x1, c.y2, -0.25, 0.1, 0.9);
        expectCorner(q[2], c.x2, c.y2, -0.25, 0.7, 0.9);
        expectCorner(q[3], c.x2, c.y1, -0.25, 0.7, 0.2);
    }
}

// drawScreenImage must take the full picture from (0,0) at the top-left corner to (1,1) at the
// bottom-right whatever projection, translation and matrix mode the caller left behind.
TEST(ScreenQuad, IgnoresTheCallersMatricesAndLeavesThemIdentity)
{
    GlTestWindow w(side, side);
    ASSERT_TRUE(w.isReady());
    GLWrapper::Texture texture = blankTexture();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 1, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 4, -20);
    glMatrixMode(GL_TEXTURE); // even a stray matrix mode is put right

    const auto quads = quadsFromFeedback(captureFeedback([&] { drawScreenImage(-1, 1, 1, -1, texture); }));
    ASSERT_TRUE(quads.has_value());
    ASSERT_EQ(quads->size(), 1u);
    // This quad would land far off the window under the perspective and translation set above, so
    // seeing it at the clip-space corners proves that both matrices were replaced.
    expectCorner((*quads)[0][0], -1, 1, 0.01, 0, 0); // depth 0.505, image top at the top
    expectCorner((*quads)[0][2], 1, -1, 0.01, 1, 1);

    GLint mode = 0, bound = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    for (GLenum which : {GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX}) {
        GLfloat m[16];
        glGetFloatv(which, m);
        // In the 4 x 4 array the diagonal elements are 0, 5, 10 and 15, exactly the indices with i
        // % 5 == 0, so this demands an identity matrix.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "matrix " << which << " element " << i;
    }
    // Texturing is switched off again afterwards, but the image's texture is expected to stay
    // bound.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture.textureId);
}

// Each case is called with the picture spanning the whole window at z = 0.1 and t running from 0
// to t2. From the cases, the line sits at y = -1 + ms / 1000 and shows texture row 1 - ms / 2000.
// At 1500 ms this gives y = 0.5 and row 0.25, so the upper quad shows rows 0 to 0.25 above the
// line and the lower quad stretches row 0.25 down to the bottom.
TEST(ScreenQuad, RollUpLiftsTheLowerEdgeForTwoSeconds)
{
    GlTestWindow w(side, side);
    ASSERT_TRUE(w.isReady());
    GLWrapper::Texture texture = blankTexture();
    struct Case {
        const char* what;
        uint32_t ms;
        int mode;
        double t2;
        size_t quadCount;
        double wipeY, wipeT; // where the line and its texel row are
    };
    // Only mode 1 draws, and only while ms is under 2000 with t2 above 0. ms is unsigned, so
    // 0x80000000 counts as past the end rather than as a negative time.
    const Case cases[] = {
        // The lower quad has no height yet and so covers nothing.
        {"start: the whole picture", 0, 1, 1.0, 1, -1.0, 1.0},
        {"one second: line at the middle, row 0.5 below", 1000, 1, 1.0, 2, 0.0, 0.5},
        {"1.5 s", 1500, 1, 1.0, 2, 0.5, 0.25},
        {"two seconds: over", 2000, 1, 1.0, 0, 0, 0},
        {"2^31 ms is a long time, not a negative one", 0x80000000u, 1, 1.0, 0, 0, 0},
        {"t2 = 0 never draws", 500, 1, 0.0, 0, 0, 0},
        {"mode 0 draws nothing", 500, 0, 1.0, 0, 0, 0},
        {"mode 2 draws nothing", 500, 2, 1.0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto quads = quadsFromFeedback(
            captureFeedback([&] { drawImageRollUp(c.ms, c.mode, -1, 1, 0.1, 1, -1, texture, 0, 0, 1, c.t2); }));
        ASSERT_TRUE(quads.has_value());
        ASSERT_EQ(quads->size(), c.quadCount);
        if (c.quadCount == 0)
            continue;
        // The upper quad always runs from the picture's top edge down to the line, and its texture
        // runs from t = 0 down to the line's row.
        const FeedbackQuad& upper = (*quads)[0];
        expectCorner(upper[0], -1, 1, 0.1, 0, 0);
        expectCorner(upper[1], -1, c.wipeY, 0.1, 0, c.wipeT);
        expectCorner(upper[2], 1, c.wipeY, 0.1, 1, c.wipeT);
        if (c.quadCount < 2)
            continue;
        // The lower quad's texture spans only 0.00001 in t, so one texel row is smeared from the
        // line to the bottom edge.
        const FeedbackQuad& lower = (*quads)[1];
        expectCorner(lower[0], -1, c.wipeY, 0.1, 0, c.wipeT);
        expectCorner(lower[1], -1, -1, 0.1, 0, c.wipeT + 0.00001);
        expectCorner(lower[2], 1, -1, 0.1, 1, c.wipeT + 0.00001);
    }
}

TEST(ScreenQuad, FullScreenImageIsUprightEdgeToEdge)
{
    GlTestWindow w(side, side);
    ASSERT_TRUE(w.isReady());
    // The PNG is written into a scratch directory so that the texture loads through the same file
    // path as real pictures do.
    ScratchDir dir;
    // Quadrants red, green (top) and blue, white (bottom), 16 x 16.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 0, SDL_PIXELFORMAT_RGB24), SDL_FreeSurface);
    ASSERT_TRUE(surface);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + 3 * x;
            const bool right = x >= 8, low = y >= 8;
            // Red goes to the top-left and bottom-right quadrants, green to the right half, and
            // blue to the lower half. Mixed, this gives red, green, blue and white, with surface
            // row 0 at the top of the image.
            p[0] = (!low && !right) || (low && right) ? 255 : 0;
            p[1] = (!low && right) || (low && right) ? 255 : 0;
            p[2] = low ? 255 : 0;
        }
    const std::string path = (dir.path / "quadrants.png").string();
    ASSERT_EQ(IMG_SavePNG(surface.get(), path.c_str()), 0);
    GLWrapper::Texture texture(path.c_str());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With a white current colour the texels are expected to reach the frame unchanged.
    glColor3f(1, 1, 1);
    drawScreenImage(-1, 1, 1, -1, texture);
    // readPixel counts rows from the bottom of the window.
    EXPECT_EQ(readPixel(16, 48), (std::array<uint8_t, 4>{255, 0, 0, 255})) << "top left";
    EXPECT_EQ(readPixel(48, 48), (std::array<uint8_t, 4>{0, 255, 0, 255})) << "top right";
    EXPECT_EQ(readPixel(16, 16), (std::array<uint8_t, 4>{0, 0, 255, 255})) << "bottom left";
    EXPECT_EQ(readPixel(48, 16), (std::array<uint8_t, 4>{255, 255, 255, 255})) << "bottom right";
    // Edge to edge: the corner pixels are covered too (colour depends on wrap).
    for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 63}, std::pair{63, 63}}) {
        const auto px = readPixel(x, y);
        EXPECT_GT(px[0] + px[1] + px[2], 0) << x << "," << y;
    }

    // A nearer depth already in the frame hides the image there.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // This black quad at z = 0 has window depth 0.5, nearer than the image's 0.505, so the
    // top-left quadrant is expected to stay black while the top-right still shows green.
    glColor3f(0, 0, 0);
    glBegin(GL_QUADS);
    glVertex3f(-1, 1, 0);
    glVertex3f(-1, 0, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 1, 0);
    glEnd();
    glColor3f(1, 1, 1);
    drawScreenImage(-1, 1, 1, -1, texture);
    EXPECT_EQ(readPixel(16, 48), (std::array<uint8_t, 4>{0, 0, 0, 255})) << "hidden by the nearer quad";
    EXPECT_EQ(readPixel(48, 48), (std::array<uint8_t, 4>{0, 255, 0, 255}));
}

// Both axes switch together, and disabling only turns generation off.
TEST(ScreenQuad, SphereMapSwitchTogglesBothAxes)
{
    GlTestWindow w(side, side);
    ASSERT_TRUE(w.isReady());
    enableSphereMap();
    GLint s = 0, t = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &s);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &t);
    EXPECT_EQ(s, GL_SPHERE_MAP);
    EXPECT_EQ(t, GL_SPHERE_MAP);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_T));
    disableSphereMap();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &s);
    // The generation mode is checked again after disabling because disableSphereMap is expected to
    // leave it untouched.
    EXPECT_EQ(s, GL_SPHERE_MAP) << "the mode is left as it was";
}

namespace {

// The quad's shortcuts taken for speed must give the very pixels of the
// quad drawn with the state as found.
// The quad exactly as drawScreenQuad draws it, with the state as found.
void plainScreenQuad(double x1, double y1, double z, double x2, double y2, GLWrapper::Texture texture, double s1,
                     double t1, double s2, double t2)
{
    // Both matrices become identity here, so x, y and z pass straight through as clip coordinates.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The texture is enabled only for this quad and disabled straight after, with every other
    // state left as the caller set it.
    texture.enable();
    glBegin(GL_QUADS);
    glTexCoord2f(static_cast<float>(s1), static_cast<float>(t1));
    glVertex3f(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(z));
    glTexCoord2f(static_cast<float>(s1), static_cast<float>(t2));
    glVertex3f(static_cast<float>(x1), static_cast<float>(y2), static_cast<float>(z));
    glTexCoord2f(static_cast<float>(s2), static_cast<float>(t2));
    glVertex3f(static_cast<float>(x2), static_cast<float>(y2), static_cast<float>(z));
    glTexCoord2f(static_cast<float>(s2), static_cast<float>(t1));
    glVertex3f(static_cast<float>(x2), static_cast<float>(y1), static_cast<float>(z));
    glEnd();
    texture.disable();
}

// Each case gives a window size, a picture file, the clip rectangle and texture rectangle passed
// to both drawing paths, and the colour and blend state set before the quad.
struct QuadCase {
    const char* name;
    int width, height;
    const char* picture;
    double x1, y1, x2, y2, s1, t1, s2, t2;
    float alpha;   // of the current colour
    bool blending; // (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) on before the quad
};

// gtest prints each parameter with this, so failures and test names show the case name instead of
// raw bytes.
void PrintTo(const QuadCase& c, std::ostream* os) { *os << c.name; }

class FastPathScreenQuad : public testing::TestWithParam<QuadCase> {};

// Over a shaded background, so that any change in blending shows.
TEST_P(FastPathScreenQuad, GivesThePixelsOfThePlainQuadAndRestoresTheState)
{
    const QuadCase c = GetParam();
    GlTestWindow window(c.width, c.height);
    ASSERT_TRUE(window.isReady());
    GLWrapper::Texture picture(c.picture);
    ASSERT_TRUE(picture.loaded && picture.width > 0);

    // Each run starts from the same state: blending off, cleared buffers, identity matrices and a
    // shaded background at z = 0.5. That background has window depth 0.75, behind the quad at
    // 0.01, which gives depth 0.505.
    const auto draw = [&](bool fast) {
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBegin(GL_QUADS);
        glColor3f(1, 0, 0);
        glVertex3f(-1, -1, 0.5f);
        glColor3f(0, 1, 0);
        glVertex3f(1, -1, 0.5f);
        glColor3f(0, 0, 1);
        glVertex3f(1, 1, 0.5f);
        glColor3f(1, 1, 0);
        glVertex3f(-1, 1, 0.5f);
        glEnd();
        // Blending is switched on only after the background has been drawn, so the background is
        // opaque in both runs and any change in how the quad blends shows in the bytes.
        if (c.blending) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        glColor4f(1, 1, 1, c.alpha);
        if (fast)
            drawScreenQuad(c.x1, c.y1, 0.01, c.x2, c.y2, picture, c.s1, c.t1, c.s2, c.t2);
        else
            plainScreenQuad(c.x1, c.y1, 0.01, c.x2, c.y2, picture, c.s1, c.t1, c.s2, c.t2);
        return readPixels(c.width, c.height);
    };
    // The plain path runs first as the reference, and the fast path must then match it byte for
    // byte over the whole window.
    const std::vector<uint8_t> expected = draw(false);
    const std::vector<uint8_t> got = draw(true);
    EXPECT_EQ(differingBytes(got, expected), 0u);

    // After the fast path, blending must be as the case set it, the picture must still be bound
    // with its minification filter unchanged, and no GL error may have been raised.
    EXPECT_EQ(glIsEnabled(GL_BLEND), c.blending ? GL_TRUE : GL_FALSE);
    GLint minFilter = 0, bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), picture.textureId);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// credits.jpg is stored 1024 x 1024 (the mipmap builder rounds 768 up),
// bottom.png 1024 x 128 with alpha.
INSTANTIATE_TEST_SUITE_P(
    Table, FastPathScreenQuad,
    testing::Values(
        QuadCase{"magnified_opaque", 1920, 1080, "data/credits.jpg", -1, 1, 1, -1, 0, 0, 1, 1, 1.0f, true},
        QuadCase{"one_to_one", 1024, 1024, "data/credits.jpg", -1, 1, 1, -1, 0, 0, 1, 1, 1.0f, true},
        // 1.42 texels a pixel upright: level 1 already, the filter must stay.
        QuadCase{"just_minified", 1280, 720, "data/credits.jpg", -1, 1, 1, -1, 0, 0, 1, 1, 1.0f, true},
        QuadCase{"minified", 640, 360, "data/credits.jpg", -1, 1, 1, -1, 0, 0, 1, 1, 1.0f, true},
        QuadCase{"half_transparent_colour", 1920, 1080, "data/credits.jpg", -1, 1, 1, -1, 0, 0, 1, 1, 0.5f, true},
        QuadCase{"no_blending", 1920, 1080, "data/credits.jpg", -1, 1, 1, -1, 0, 0, 1, 1, 1.0f, false},
        QuadCase{"picture_with_alpha", 1920, 1080, "data/bottom.png", -1, -0.75, 1, -1, 0.01, 0.01, 0.99, 0.99, 1.0f,
                 true},
        QuadCase{"bar_minified", 1280, 720, "data/bottom.png", -1, 1, 1, 0.75, 0.01, 0.99, 0.99, 0.01, 1.0f, true},
        QuadCase{"smeared_row", 1920, 1080, "data/credits.jpg", -1, 0.2, 1, -1, 0, 0.6, 1, 0.60001, 1.0f, true}));

} // namespace
