// The text overlay's shortcut taken for speed, keeping the font image it
// defined in texture 0, must show what the plain drawing would.
#include "gfx/text_overlay.h"

#include "gfx/texture.h"
#include "gl_fixture.h"
#include "glf_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> textureZeroImage(int width, int height)
{
    return readTexture(0, GL_LUMINANCE_ALPHA, 2, width, height);
}

// The overlay keeps the font image it defined in texture 0 while the file
// holds the same bytes; each case changes something between two calls and
// looks at what the second call draws and leaves in texture 0.
enum class Between { nothing, fileTexels, fileSize, textureRedefined };

class FastPathOverlayFont : public testing::TestWithParam<Between> {};

TEST_P(FastPathOverlayFont, SecondCallShowsTheImageOfTheFileAsItIsThen)
{
    GlTestWindow window(256, 192);
    ASSERT_TRUE(window.isReady());
    ScratchDir dir;
    WorkingDirectory inside(dir.path);
    // One glyph over a 2 x 2 image, drawn big enough to show every texel.
    GlfContents font = fontForRange('A', 'A', [](int32_t) { return GlfGlyph{8, 8, 0, 0, 1, 1}; });
    font.textureWidth = font.textureHeight = 2;
    font.texels = {255, 255, 40, 255, 120, 255, 200, 128};
    writeBytes("demofont.glf", glfBytes(font));

    const auto drawn = [] {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        drawOverlayText(-4.5, 3, 1.0, "A");
        return readPixels(256, 192);
    };
    const std::vector<uint8_t> first = drawn();
    ASSERT_EQ(textureZeroImage(2, 2), font.texels);

    GlfContents expected = font;
    switch (GetParam()) {
    case Between::nothing: break;
    case Between::fileTexels:
        expected.texels = {10, 255, 250, 255, 60, 255, 90, 255};
        writeBytes("demofont.glf", glfBytes(expected));
        break;
    case Between::fileSize:
        expected.textureWidth = 1;
        expected.textureHeight = 2;
        expected.texels = {30, 255, 220, 255};
        writeBytes("demofont.glf", glfBytes(expected));
        break;
    case Between::textureRedefined: {
        const uint8_t other[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        glBindTexture(GL_TEXTURE_2D, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, other);
        break;
    }
    }
    const std::vector<uint8_t> second = drawn();
    EXPECT_EQ(textureZeroImage(expected.textureWidth, expected.textureHeight), expected.texels);
    if (GetParam() == Between::nothing || GetParam() == Between::textureRedefined)
        EXPECT_EQ(differingBytes(second, first), 0u);
    else
        EXPECT_GT(differingBytes(second, first), 0u);

    // A fresh load of the file as it is now draws the same.
    writeBytes("other.glf", glfBytes(expected));
    GlfFont fresh;
    ASSERT_EQ(loadGlfFont(&fresh, "other.glf", 0), 1);
    writeBytes("demofont.glf", {}); // unreadable now: the next call draws no text
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::vector<uint8_t> blank = readPixels(256, 192);
    drawOverlayText(-4.5, 3, 1.0, "A");
    EXPECT_EQ(differingBytes(readPixels(256, 192), blank), 0u) << "no text";
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1024, 0, 768, -1, 1);
    beginText(&fresh);
    glScalef(18, 18, 18);
    glTranslatef(5, 6, 0);
    drawText("A", -4.5f, 3, 0);
    endText();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    EXPECT_EQ(differingBytes(readPixels(256, 192), second), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Table, FastPathOverlayFont,
                         testing::Values(Between::nothing, Between::fileTexels, Between::fileSize,
                                         Between::textureRedefined),
                         [](const testing::TestParamInfo<Between>& info) {
                             switch (info.param) {
                             case Between::nothing: return std::string("nothing");
                             case Between::fileTexels: return std::string("file_texels");
                             case Between::fileSize: return std::string("file_size");
                             case Between::textureRedefined: return std::string("texture_redefined");
                             }
                             return std::string("unknown");
                         });

} // namespace
