/*
 * Checks how texture files become GL textures. slopeTexels and slopeMipmaps turn heights into
 * slope texels. platform::decodeImage reads PNG and JPEG pictures. GLWrapper::Texture uploads
 * them, survives missing or broken files, shares one GL texture between copies and manages binding
 * and wrap modes. savePicture writes each test picture through SDL_image, and levelZeroRgba and
 * drawTexturedWindow read back what GL holds or draws. Every test that touches GL first opens a
 * GlTestWindow and stops unless it is ready.
 */
#include "gfx/slope_texels.h"
#include "gfx/texture.h"
#include "gl_fixture.h"
#include "glf_fixture.h"
#include "platform/image_decoder.h"
#include "message_boxes.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rgba = std::array<uint8_t, 4>;

// A picture given top row first as RGBA, saved in the pixel format asked for.
bool savePicture(const std::string& path, int width, int height, const std::vector<Rgba>& pixels, Uint32 format,
                 bool jpeg = false)
{
    // The unique_ptr frees the surface on every return path. Depth 0 lets SDL take the bit depth
    // from `format`.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 0, format), SDL_FreeSurface);
    if (!surface)
        return false;
    // Only indexed formats such as INDEX8 have a palette. Each pixel gets its own entry, so the
    // byte index fits only pictures of at most 256 pixels (the palette case here has six), and
    // palette alpha is always 255.
    SDL_Palette* palette = surface->format->palette;
    for (int y = 0; y < height; ++y) {
        // Rows start `pitch` bytes apart, because SDL may pad a row past width times bytes per
        // pixel.
        auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < width; ++x) {
            const Rgba& p = pixels[static_cast<size_t>(y * width + x)];
            if (palette) {
                // One palette entry per pixel keeps the mapping obvious.
                const int index = y * width + x;
                SDL_Color c{p[0], p[1], p[2], 255};
                SDL_SetPaletteColors(palette, &c, index, 1);
                row[x] = static_cast<uint8_t>(index);
            } else {
                // Only BytesPerPixel bytes of the mapped value are copied, so a 3-byte RGB24 pixel
                // does not write into its neighbour.
                const Uint32 v = SDL_MapRGBA(surface->format, p[0], p[1], p[2], p[3]);
                std::memcpy(row + x * surface->format->BytesPerPixel, &v, surface->format->BytesPerPixel);
            }
        }
    }
    // IMG_SavePNG and IMG_SaveJPG return 0 on success. The JPEG is saved at quality 95, which is
    // still lossy, so JPEG readers compare with a tolerance.
    return (jpeg ? IMG_SaveJPG(surface.get(), path.c_str(), 95) : IMG_SavePNG(surface.get(), path.c_str())) == 0;
}

// Draws a quad over the whole 64 x 64 window with `texture` enabled.
void drawTexturedWindow(GLWrapper::Texture& texture)
{
    // Both matrices are reset so that the quad's corners at -1 and 1 cover the whole viewport. t =
    // 0 is put at the top edge.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    texture.enable();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-1, 1, 0);
    glTexCoord2f(0, 1);
    glVertex3f(-1, -1, 0);
    glTexCoord2f(1, 1);
    glVertex3f(1, -1, 0);
    glTexCoord2f(1, 0);
    glVertex3f(1, 1, 0);
    glEnd();
    // This leaves GL_TEXTURE_2D disabled. CopiesShareOneGlTextureThatOutlivesThem checks that the
    // binding stays.
    texture.disable();
}

// Reads level 0 of texture `id` as RGBA, four bytes per texel.
std::vector<uint8_t> levelZeroRgba(GLuint id, int width, int height)
{
    return readTexture(id, GL_RGBA, 4, width, height);
}

} // namespace

// Heights are the first channel only: the others must not leak in.
TEST(Texture, SlopesAreCentralDifferencesThatWrap)
{
    // Worked example for the middle texel (1, 1): right minus left is 255 - 20 = 235, which goes
    // in R. Row below minus row above is 90 - 40 = 50, which goes in B. A negative difference goes
    // in G (along the row) or lowers A (across the rows), and the unused channel of each pair
    // stays 0 or 255.
    const int heights[3][3] = {{10, 40, 100}, {20, 20, 255}, {0, 90, 30}}; // [row][column], upload order
    struct Case {
        int x, y;
        Rgba expected; // R, G: +-d along a row; B, 255 - A: +-d across rows
    };
    const Case cases[] = {
        {0, 0, {0, 60, 20, 255}},  // the left neighbour wraps to 100, the one above to 0
        {1, 0, {90, 0, 0, 185}},   // 100 - 10; 20 - 90
        {2, 0, {0, 30, 225, 255}}, // the right neighbour wraps to 10
        {0, 1, {0, 235, 0, 245}},  // 20 - 255
        {1, 1, {235, 0, 50, 255}}, // 255 - 20; 90 - 40
        {2, 1, {0, 0, 0, 185}},    // 20 - 20; 30 - 100
        {2, 2, {0, 90, 0, 100}},   // 0 - 90; the row below wraps: 100 - 255
    };
    // Both 3- and 4-byte inputs are tried. The extra channels hold 255 - h, so any use of them
    // would change every expected slope.
    for (int bpp : {3, 4}) {
        SCOPED_TRACE(bpp);
        std::vector<uint8_t> texels;
        for (const auto& row : heights)
            for (int h : row) {
                texels.push_back(static_cast<uint8_t>(h));
                texels.insert(texels.end(), static_cast<size_t>(bpp - 1), static_cast<uint8_t>(255 - h));
            }
        // The output always has four bytes per texel, whatever the input's byte count.
        const std::vector<uint8_t> slopes = slopeTexels(texels.data(), 3, 3, bpp);
        ASSERT_EQ(slopes.size(), 3u * 3u * 4u);
        for (const Case& c : cases)
            for (size_t k = 0; k < 4; ++k)
                EXPECT_EQ(slopes[static_cast<size_t>((c.y * 3 + c.x) * 4) + k], c.expected[k])
                    << "texel " << c.x << "," << c.y << " channel " << k;
    }
    // A flat picture reads as the (0, 0, 0, 1) of a texture without one.
    const std::vector<uint8_t> flat(5 * 4 * 3, 128);
    // A 5 x 4 flat picture shows that slopeTexels itself accepts sides that are not powers of two.
    const std::vector<uint8_t> flatSlopes = slopeTexels(flat.data(), 5, 4, 3);
    ASSERT_EQ(flatSlopes.size(), 5u * 4u * 4u);
    for (size_t i = 0; i < flatSlopes.size(); i += 4)
        EXPECT_EQ((Rgba{flatSlopes[i], flatSlopes[i + 1], flatSlopes[i + 2], flatSlopes[i + 3]}), (Rgba{0, 0, 0, 255}));
    // Two bytes per texel, zero width and null data each give an empty vector rather than slopes.
    EXPECT_TRUE(slopeTexels(flat.data(), 5, 4, 2).empty());
    EXPECT_TRUE(slopeTexels(flat.data(), 0, 4, 3).empty());
    EXPECT_TRUE(slopeTexels(nullptr, 5, 4, 3).empty());
}

// Coarser levels difference the coarser heights but keep level 0's scale,
// so a slope reads the same however far away it is.
TEST(Texture, SlopeMipmapsKeepTheScaleOfLevelZero)
{
    // Only R carries height. G and B are zero and must not affect the slopes.
    std::vector<uint8_t> ramp; // 8 x 2 RGB, heights 0, 10, ..., 70 along each row
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            ramp.insert(ramp.end(), {static_cast<uint8_t>(10 * x), 0, 0});
    // Each level halves both sides but stops at 1, so 8 x 2 gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1:
    // four levels.
    const std::vector<SlopeLevel> levels = slopeMipmaps(ramp.data(), 8, 2, 3);
    ASSERT_EQ(levels.size(), 4u);
    const int sizes[4][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (size_t k = 0; k < levels.size(); ++k) {
        EXPECT_EQ(levels[k].width, sizes[k][0]) << "level " << k;
        EXPECT_EQ(levels[k].height, sizes[k][1]) << "level " << k;
        ASSERT_EQ(levels[k].rgba.size(), static_cast<size_t>(sizes[k][0] * sizes[k][1] * 4));
    }
    // Only row 0 of each level is read. The ramp is the same on every row.
    auto texel = [&](size_t k, int x) {
        const auto& p = levels[k].rgba;
        const size_t i = static_cast<size_t>(x) * 4;
        return Rgba{p[i], p[i + 1], p[i + 2], p[i + 3]};
    };
    // Level 0 is not halved: the neighbours of column 3 are 20 and 40, which gives 20, not 10.
    EXPECT_EQ(texel(0, 3), (Rgba{20, 0, 0, 255}));
    // Level 1 averages pairs into heights 5, 25, 45 and 65. The difference is halved because each
    // texel spans two level-0 texels, so it matches level 0's 20.
    EXPECT_EQ(texel(1, 1), (Rgba{20, 0, 0, 255})); // (45 - 5) / 2
    EXPECT_EQ(texel(1, 0), (Rgba{0, 20, 0, 255})); // wraps: (25 - 65) / 2
    // A 1 x 1 level wraps onto itself, so both differences are zero and it reads as flat.
    EXPECT_EQ(texel(3, 0), (Rgba{0, 0, 0, 255}));  // one texel has no slope
    EXPECT_EQ(levels[0].rgba, slopeTexels(ramp.data(), 8, 2, 3));
    // An 8 x 2 picture works, but a side of 6 gives no levels at all.
    EXPECT_TRUE(slopeMipmaps(ramp.data(), 6, 2, 3).empty()) << "only power-of-two sides";
}

// The loader takes the slopes of the upright picture: down the picture is
// up the texture's rows.
TEST(Texture, SlopesTextureHoldsTheUprightPicturesSlopes)
{
    // The texture constructor below needs a current GL context.
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    ScratchDir dir;
    // One bright pixel in a dark 4 x 4 picture, top row first.
    std::vector<Rgba> picture(16, Rgba{0, 0, 0, 255});
    // Index 1 is row 0, column 1. The picture is saved top row first.
    picture[1] = {200, 0, 0, 255}; // top row, middle column
    const std::string path = (dir.path / "bump.png").string();
    ASSERT_TRUE(savePicture(path, 4, 4, picture, SDL_PIXELFORMAT_RGB24));
    // With Content::slopes, the slope texels are uploaded instead of the picture's colours.
    GLWrapper::Texture texture(path.c_str(), GLWrapper::Texture::Content::slopes);
    EXPECT_EQ(texture.width, 4);
    GLint minFilter = 0, levelOneWidth = 0;
    // These queries act on whatever is bound. They rely on the constructor leaving the new texture
    // bound, which UploadIsUprightTrueColourWithMipmaps checks.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelOneWidth);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_GT(levelOneWidth, 0) << "a mip chain was built";
    // The bright pixel sits at row 0, column 1 of the texture. Rows before row 0 wrap to row 3.
    const std::vector<uint8_t> t = levelZeroRgba(texture.textureId, 4, 4);
    auto texel = [&](int x, int y) {
        const size_t i = static_cast<size_t>(y * 4 + x) * 4;
        return Rgba{t[i], t[i + 1], t[i + 2], t[i + 3]};
    };
    // For texel (0, 0), right minus left is 200 - 0, so R is 200.
    EXPECT_EQ(texel(0, 0), (Rgba{200, 0, 0, 255})); // the bright pixel is to its right
    EXPECT_EQ(texel(2, 0), (Rgba{0, 200, 0, 255})); // and to its left
    // The row before texel (1, 1) is row 0, which holds 200, and the row after holds 0, so A = 255
    // - 200 = 55.
    EXPECT_EQ(texel(1, 1), (Rgba{0, 0, 0, 55}));    // it lies one row before: slope down the rows
    // The row after row 3 wraps to row 0: 200 - 0 goes in B.
    EXPECT_EQ(texel(1, 3), (Rgba{0, 0, 200, 255})); // and, wrapped, one row after
    // For the bright texel itself, its row neighbours and its wrapped column neighbours are all
    // dark, so it reads flat.
    EXPECT_EQ(texel(1, 0), (Rgba{0, 0, 0, 255}));
}

// decodeImage must hand over tightly packed rows with the top row first and red in byte 0. The
// three cases cover RGB, RGBA and palette PNGs.
TEST(Texture, DecoderDeliversTexelsTopRowFirstRedFirstPacked)
{
    ScratchDir dir;
    // Three columns make 9-byte rows, which a decoder padding rows to 4
    // bytes would show.
    const std::vector<Rgba> picture = {{255, 0, 0, 255},  {0, 255, 0, 128},   {0, 0, 255, 0},
                                       {10, 20, 30, 255}, {200, 100, 50, 64}, {1, 2, 3, 255}};
    struct Case {
        const char* what;
        Uint32 format;
        int bitsPerPixel;
        bool alphaKept;
    };
    // An indexed PNG is expected as 24-bit RGB, so its alpha is not checked.
    const Case cases[] = {
        {"RGB PNG", SDL_PIXELFORMAT_RGB24, 24, false},
        {"RGBA PNG keeps straight alpha", SDL_PIXELFORMAT_RGBA32, 32, true},
        {"palette PNG becomes 24-bit", SDL_PIXELFORMAT_INDEX8, 24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir.path / "picture.png").string();
        ASSERT_TRUE(savePicture(path, 3, 2, picture, c.format));
        // The decoded image gives its pixels through topRow, pitch and bitsPerPixel.
        const platform::DecodedImage image = platform::decodeImage(path.c_str());
        ASSERT_EQ(image.width, 3);
        ASSERT_EQ(image.height, 2);
        ASSERT_EQ(image.bitsPerPixel, c.bitsPerPixel);
        const int bytes = c.bitsPerPixel / 8;
        // With 3 columns, packed RGB rows are 9 bytes. A pitch of 12 would mean padding to 4
        // bytes.
        EXPECT_EQ(image.pitch, 3 * bytes) << "rows are packed, top row first";
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 3; ++col) {
                // Row r starts at topRow plus r times pitch, so row 0 must be the picture's top
                // row.
                const uint8_t* px = image.topRow + r * image.pitch + col * bytes;
                const Rgba& want = picture[static_cast<size_t>(r * 3 + col)];
                EXPECT_EQ(px[0], want[0]) << "red at row " << r << " column " << col;
                EXPECT_EQ(px[1], want[1]) << "green at row " << r << " column " << col;
                EXPECT_EQ(px[2], want[2]) << "blue at row " << r << " column " << col;
                // Alpha is only checked where the format keeps it. RGB24 and palette pictures
                // carry none.
                if (c.alphaKept) {
                    EXPECT_EQ(px[3], want[3]) << "alpha at row " << r << " column " << col;
                }
            }
    }
}

TEST(Texture, DecoderReadsJpegAsTwentyFourBits)
{
    ScratchDir dir;
    const std::string path = (dir.path / "solid.jpg").string();
    ASSERT_TRUE(
        savePicture(path, 16, 8, std::vector<Rgba>(16 * 8, Rgba{220, 40, 90, 255}), SDL_PIXELFORMAT_RGB24, true));
    const platform::DecodedImage image = platform::decodeImage(path.c_str());
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 8);
    ASSERT_EQ(image.bitsPerPixel, 24);
    // The bottom-right pixel is reached as row 7 and column 15 times 3 bytes, which checks the row
    // order and the pitch together.
    const uint8_t* px = image.topRow + 7 * image.pitch + 15 * 3; // bottom-right
    EXPECT_NEAR(px[0], 220, 6);
    EXPECT_NEAR(px[1], 40, 6);
    EXPECT_NEAR(px[2], 90, 6);
}

TEST(Texture, UploadIsUprightTrueColourWithMipmaps)
{
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    ScratchDir dir;
    // 2 x 2 RGB rows are 6 bytes: read with GL's default alignment of 4, the
    // lower row would start two bytes late.
    const std::vector<Rgba> picture = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {250, 250, 10, 255}};
    struct Case {
        const char* what;
        Uint32 format;
    };
    // The same picture is tried with 3 and 4 bytes per pixel. Both must end up as the same texels.
    for (const Case& c : {Case{"24-bit", SDL_PIXELFORMAT_RGB24}, Case{"32-bit", SDL_PIXELFORMAT_RGBA32}}) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir.path / "quad.png").string();
        ASSERT_TRUE(savePicture(path, 2, 2, picture, c.format));
        GLWrapper::Texture texture(path.c_str());
        EXPECT_TRUE(texture.loaded);
        EXPECT_EQ(texture.width, 2);
        EXPECT_EQ(texture.height, 2);
        ASSERT_NE(texture.textureId, 0u);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        // The constructor leaves its texture bound, so the queries below read this texture's
        // state.
        EXPECT_EQ(static_cast<GLuint>(bound), texture.textureId) << "the new texture stays bound";
        GLint minFilter = 0, levelOneWidth = 0, alignment = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelOneWidth);
        // The 6-byte rows need an unpack alignment of 1. After the upload, the GL default of 4
        // must be back in place for later uploads.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
        // A 2 x 2 level 0 gives a 1 x 1 level 1, so a nonzero size there shows mipmaps were made.
        EXPECT_EQ(levelOneWidth, 1) << "a mip chain was built";
        EXPECT_EQ(alignment, 4) << "the unpack alignment is put back";
        // The picture is RGB, so only R, G and B are compared. Alpha is not part of the check.
        const std::vector<uint8_t> texels = levelZeroRgba(texture.textureId, 2, 2);
        for (size_t i = 0; i < 4; ++i)
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ(texels[4 * i + k], picture[i][k]) << "texel " << i << " channel " << k;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST(Texture, MissingOrBrokenFileDrawsUntexturedWithoutAMessage)
{
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    ScratchDir dir;
    // The bytes here are not a complete image, so decoding must fail.
    writeBytes(dir.path / "garbage.jpg", {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3, 4, 5});
    writeBytes(dir.path / "empty.png", {});
    // Records every message box shown while it is alive. The test expects none.
    MessageBoxRecorder boxes;
    for (const char* name : {"missing.jpg", "garbage.jpg", "empty.png"}) {
        SCOPED_TRACE(name);
        GLWrapper::Texture texture((dir.path / name).string().c_str());
        // Failure still counts as loaded, with width and height 0 and a real texture id, so
        // callers can enable it as usual.
        EXPECT_TRUE(texture.loaded);
        EXPECT_EQ(texture.width, 0);
        EXPECT_EQ(texture.height, 0);
        EXPECT_NE(texture.textureId, 0u);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Untextured, the pixel is this colour times 255: 51, 153, 255. A texture affecting the
        // colour would show there.
        glColor3f(0.2f, 0.6f, 1.0f);
        drawTexturedWindow(texture);
        // The centre of the 64 x 64 window lies inside the quad.
        const auto px = readPixel(32, 32);
        EXPECT_NEAR(px[0], 51, 1);
        EXPECT_NEAR(px[1], 153, 1);
        EXPECT_EQ(px[2], 255);
    }
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.text();
}

TEST(Texture, CopiesShareOneGlTextureThatOutlivesThem)
{
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    ScratchDir dir;
    const std::string redPath = (dir.path / "red.png").string(), greenPath = (dir.path / "green.png").string();
    ASSERT_TRUE(savePicture(redPath, 4, 4, std::vector<Rgba>(16, Rgba{255, 0, 0, 255}), SDL_PIXELFORMAT_RGB24));
    ASSERT_TRUE(savePicture(greenPath, 4, 4, std::vector<Rgba>(16, Rgba{0, 255, 0, 255}), SDL_PIXELFORMAT_RGB24));
    GLWrapper::Texture red(redPath.c_str());
    {
        GLWrapper::Texture copy(red);
        EXPECT_EQ(copy.textureId, red.textureId);
        EXPECT_EQ(copy.width, 4);
        EXPECT_TRUE(copy.loaded);
        // A texture made from a missing file is then overwritten by assignment from `red`. It must
        // share red's id after that.
        GLWrapper::Texture assigned("nothing-here.png");
        assigned = red;
        EXPECT_EQ(assigned.textureId, red.textureId);
    }
    // Destroying the copies must leave the texture they shared with `red` alive.
    EXPECT_TRUE(glIsTexture(red.textureId)) << "destroying a copy deleted the shared texture";
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    drawTexturedWindow(red);
    // The white vertex colour times the red texels gives pure red.
    EXPECT_EQ(readPixel(10, 10), (std::array<uint8_t, 4>{255, 0, 0, 255}));

    // disable keeps the binding; enabling another texture rebinds.
    GLWrapper::Texture green(greenPath.c_str());
    // enable then disable.
    red.enable();
    red.disable();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // disable turns texturing off but leaves red's texture bound.
    EXPECT_EQ(static_cast<GLuint>(bound), red.textureId);
    // Enabling `green` binds its own texture, so enable never relies on what is already bound.
    green.enable();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(static_cast<GLuint>(bound), green.textureId);
}

TEST(Texture, WrapSwitchesBindAndSetBothAxes)
{
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    // Missing files still give textures with ids, which is all that the wrap calls need.
    GLWrapper::Texture a("no-such-a.png"), b("no-such-b.png");
    struct Case {
        const char* what;
        void (GLWrapper::Texture::*call)();
        GLint mode;
    };
    for (const Case& c : {Case{"clamp", &GLWrapper::Texture::setClamp, GL_CLAMP},
                          Case{"repeat", &GLWrapper::Texture::setRepeat, GL_REPEAT}}) {
        SCOPED_TRACE(c.what);
        // `b` is bound first, so the check below shows that setClamp and setRepeat bind `a`
        // themselves.
        b.enable(); // something else bound
        (a.*c.call)();
        GLint bound = 0, s = 0, t = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), a.textureId);
        // Both axes, S and T, are read from the bound texture, which must now be `a`.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        EXPECT_EQ(s, c.mode);
        EXPECT_EQ(t, c.mode);
    }
}
