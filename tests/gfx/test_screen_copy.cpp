// A copy of parts of the window must come back pixel for pixel where it was
// taken, whatever state the frame left, and touch nothing else.
#include "gfx/screen_copy.h"

#include "gl_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

namespace {

struct CopyCase {
    const char* name;
    int width, height;
    std::vector<PixelBox> boxes;
    std::vector<PixelBox> inWindow; // the boxes as clipped to the window
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

bool inside(const std::vector<PixelBox>& boxes, int x, int y)
{
    for (const PixelBox& b : boxes)
        if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1)
            return true;
    return false;
}

// Every pixel inverted, so that no pixel matches its old self.
std::vector<uint8_t> inverted(std::vector<uint8_t> px)
{
    for (size_t i = 0; i < px.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            px[i + c] = static_cast<uint8_t>(255 - px[i + c]);
    return px;
}

class ScreenCopyDraw : public testing::TestWithParam<CopyCase> {};

TEST_P(ScreenCopyDraw, LaysTheBoxesBackAndLeavesTheRest)
{
    const CopyCase& c = GetParam();
    GlTestWindow window(c.width, c.height);
    ASSERT_TRUE(window.isReady());
    glViewport(0, 0, c.width, c.height);
    const std::vector<uint8_t> before = noisePattern(c.width, c.height);
    putPixels(0, 0, c.width, c.height, before.data());
    ScreenCopy copy;
    ASSERT_TRUE(copy.capture(c.boxes, c.width, c.height));
    ASSERT_TRUE(copy.holds(c.width, c.height));

    // A frame drawn since, and state that would spoil any ordinary quad: a
    // depth buffer nothing passes, blending at half alpha, a turned camera.
    const std::vector<uint8_t> after = inverted(before);
    putPixels(0, 0, c.width, c.height, after.data());
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.5f, 0.25f, 1.0f, 0.5f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glRotatef(30.0f, 0.0f, 0.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.25f, 0.0f, 0.0f);
    std::array<GLfloat, 16> projection{}, modelview{};
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());

    copy.draw();

    const std::vector<uint8_t> got = readPixels(c.width, c.height);
    size_t wrong = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * c.width + x) * 4;
            const std::vector<uint8_t>& want = inside(c.inWindow, x, y) ? before : after;
            wrong += got[i] != want[i] || got[i + 1] != want[i + 1] || got[i + 2] != want[i + 2];
        }
    EXPECT_EQ(wrong, 0u);

    // The state as it was, and the depth buffer untouched.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    std::array<GLfloat, 16> projectionAfter{}, modelviewAfter{};
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewAfter.data());
    EXPECT_EQ(projectionAfter, projection);
    EXPECT_EQ(modelviewAfter, modelview);
    const PixelBox& first = c.inWindow.front();
    GLfloat depth = -1.0f;
    glReadPixels(first.x0, first.y0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 0.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScreenCopyDraw,
    testing::Values(
        CopyCase{"barsAt1080p",
                 1920,
                 1080,
                 {{0, 0, 1920, 135}, {0, 945, 1920, 1080}},
                 {{0, 0, 1920, 135}, {0, 945, 1920, 1080}}},
        CopyCase{
            "barsAtAnOddSize", 333, 217, {{0, 0, 333, 27}, {0, 190, 333, 217}}, {{0, 0, 333, 27}, {0, 190, 333, 217}}},
        // Clipped to the window; a single pixel.
        CopyCase{
            "clippedAndTiny", 100, 90, {{-10, 80, 50, 200}, {60, 10, 61, 11}}, {{0, 80, 50, 90}, {60, 10, 61, 11}}}),
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// A copy is only laid back in a window of the size it was taken at, and
// nothing to copy holds nothing.
TEST(ScreenCopyHolds, OnlyWhatWasTakenAtThisSize)
{
    GlTestWindow window(64, 48);
    ASSERT_TRUE(window.isReady());
    ScreenCopy copy;
    EXPECT_FALSE(copy.holds(64, 48));
    EXPECT_FALSE(copy.capture({{70, 0, 80, 10}, {}}, 64, 48)); // all outside or empty
    EXPECT_FALSE(copy.holds(64, 48));
    ASSERT_TRUE(copy.capture({{0, 0, 64, 6}}, 64, 48));
    EXPECT_TRUE(copy.holds(64, 48));
    EXPECT_FALSE(copy.holds(65, 48));
    EXPECT_FALSE(copy.holds(64, 47));
    EXPECT_FALSE(copy.capture({}, 64, 48)); // a failed capture forgets the last
    EXPECT_FALSE(copy.holds(64, 48));
    ASSERT_TRUE(copy.capture({{0, 0, 64, 6}}, 64, 48));
    copy.forget();
    EXPECT_FALSE(copy.holds(64, 48));
}

} // namespace
