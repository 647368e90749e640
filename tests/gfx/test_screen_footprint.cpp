// The box found on the CPU around a mesh must hold every pixel the
// rasteriser lights for it, and stay close around them, or the glow scene
// that keeps its copies to the box would lose pixels or save nothing.
#include "gfx/model.h"
#include "gfx/screen_footprint.h"
#include "gl_fixture.h"
#include "platform/gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

struct FootprintCase {
    const char* name;
    int width, height;
    PixelBox viewport;            // where the model is drawn
    float shiftX, shiftY, shiftZ; // moves the model under the glow scene's camera
    bool everywhere;              // expected to cover the whole viewport
};

void PrintTo(const FootprintCase& c, std::ostream* os) { *os << c.name; }

class ModelFootprint : public testing::TestWithParam<FootprintCase> {};

TEST_P(ModelFootprint, HoldsEveryLitPixelAndLittleElse)
{
    const FootprintCase& c = GetParam();
    GlTestWindow window(c.width, c.height);
    ASSERT_TRUE(window.isReady());
    Model model("data/rarkube.ebr");
    ASSERT_GT(model.meshCount, 0);

    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(c.viewport.x0, c.viewport.y0, c.viewport.width(), c.viewport.height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(65.0, 1.333, 1.0, 1900.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(10.0, 10.0, 100.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glTranslatef(c.shiftX, c.shiftY, c.shiftZ);
    glRotatef(37.0f, 0.0f, 0.0f, 1.0f);
    const PixelBox box = modelFootprint(model);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE); // inside faces light pixels too, from around the eye
    glColor3f(1, 1, 1);
    model.draw();
    const std::vector<uint8_t> px = readPixels(c.width, c.height);

    PixelBox lit{c.width, c.height, 0, 0};
    int outside = 0, count = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (px[(static_cast<size_t>(y) * c.width + x) * 4] == 0)
                continue;
            ++count;
            lit = {std::min(lit.x0, x), std::min(lit.y0, y), std::max(lit.x1, x + 1), std::max(lit.y1, y + 1)};
            outside += x < box.x0 || x >= box.x1 || y < box.y0 || y >= box.y1;
        }
    ASSERT_GT(count, 100) << "the model must show for the box to be tested";
    EXPECT_EQ(outside, 0) << "lit pixels outside " << box.x0 << "," << box.y0 << " - " << box.x1 << "," << box.y1;
    EXPECT_EQ(intersect(box, c.viewport), box) << "the box leaves the viewport";
    if (c.everywhere) {
        EXPECT_EQ(box, c.viewport);
    } else {
        // A pixel to spare on each side, and one more for the rounding.
        EXPECT_LE(lit.x0 - box.x0, 2);
        EXPECT_LE(lit.y0 - box.y0, 2);
        EXPECT_LE(box.x1 - lit.x1, 2);
        EXPECT_LE(box.y1 - lit.y1, 2);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModelFootprint,
    testing::Values(FootprintCase{"centred", 320, 180, {0, 0, 320, 180}, 0, 0, 0, false},
                    FootprintCase{"oddSizeAndViewportOffCorner", 333, 217, {17, 9, 300, 200}, 0, 0, 0, false},
                    FootprintCase{"partlyOffTheLeftAndBottom", 320, 180, {0, 0, 320, 180}, -70, -45, 0, false},
                    // The eye inside the model: triangles reaching behind it are clipped.
                    FootprintCase{"aroundTheEye", 320, 180, {0, 0, 320, 180}, 10, 10, 100, true}),
    [](const testing::TestParamInfo<FootprintCase>& info) { return std::string(info.param.name); });

TEST(ProjectedBox, EmptyForNoVerticesAndWholeForAVertexAtTheEye)
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // w = -z: a plain perspective divide.
    const double perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, 0, 0};
    const int32_t viewport[4] = {5, 6, 100, 50};
    EXPECT_TRUE(projectedBox(nullptr, 0, identity, perspective, viewport).empty());
    const float inFront[] = {0.0f, 0.0f, -1.0f, 0.5f, 0.5f, -2.0f};
    EXPECT_EQ(projectedBox(inFront, 2, identity, perspective, viewport), (PixelBox{5 + 49, 6 + 24, 5 + 64, 6 + 33}));
    const float atTheEye[] = {0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(projectedBox(atTheEye, 2, identity, perspective, viewport), (PixelBox{5, 6, 105, 56}));
}

} // namespace
