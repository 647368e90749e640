// The web build's supply of fixed-function GL and GLU (platform/web/gl_compat)
// held against the real thing: GLU and Mesa's fixed function on the desktop.
#include "gl_fixture.h"
#include "platform/gl.h"
#include "platform/web/gl_compat.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Bytes per texel for the formats these tests use: GL_RGBA gives 4, GL_RGB 3, GL_LUMINANCE_ALPHA
// 2, and any other format counts as 1.
int formatBytes(GLenum format)
{
    return format == GL_RGBA ? 4 : format == GL_RGB ? 3 : format == GL_LUMINANCE_ALPHA ? 2 : 1;
}

// Noise over a gradient: neighbouring texels differ, so every rounding of
// GLU's box filters shows.
std::vector<uint8_t> testPicture(int width, int height, int bytes)
{
    // The size is multiplied in size_t, one byte per channel of each texel; the largest case, 2048
    // x 1024 RGB, needs 6,291,456 bytes.
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * bytes);
    // A fixed seed gives the same picture on every run, so GLU, the CPU chain and the upload all
    // start from identical bytes.
    uint32_t seed = 12345;
    for (size_t i = 0; i < p.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Channels of one texel share a pixel index, so all of them get the same ramp value.
        const size_t pixel = i / bytes;
        // The ramp climbs across each row from 0 towards 255. For width 4, column 2 gives 2 * 255
        // / 4 = 127.
        const uint32_t ramp = static_cast<uint32_t>((pixel % width) * 255 / width);
        // Halving the sum of the ramp (0..254) and the top byte of the seed (0..255) keeps each
        // byte within 0..254.
        p[i] = static_cast<uint8_t>((ramp + (seed >> 24)) / 2);
    }
    return p;
}

// Every level of the bound texture as GL holds it.
std::vector<glcompat::MipLevel> readLevels(GLenum format)
{
    std::vector<glcompat::MipLevel> levels;
    // With pack alignment 1, rows whose byte length is no multiple of 4 are read back tightly. A
    // 7-wide RGB row, for example, takes 21 bytes and is not padded to 24, so each row fits the
    // buffer sized below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // No upper bound is set: the loop stops at the first level GL reports as 0 wide, which is the
    // first level never defined, one past the smallest mip.
    for (GLint level = 0;; ++level) {
        glcompat::MipLevel l;
        ::glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &l.width);
        ::glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &l.height);
        if (l.width == 0)
            break;
        // The buffer is sized with the same format later passed to glGetTexImage, so formatBytes
        // must agree with that format or the read overruns.
        l.texels.resize(static_cast<size_t>(l.width) * l.height * formatBytes(format));
        glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, l.texels.data());
        levels.push_back(std::move(l));
    }
    return levels;
}

void expectSameLevels(const std::vector<glcompat::MipLevel>& want, const std::vector<glcompat::MipLevel>& got,
                      const std::string& what)
{
    // Stopping here on a count mismatch keeps the loop below from indexing got past its end.
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].width, got[i].width) << what << " level " << i;
        EXPECT_EQ(want[i].height, got[i].height) << what << " level " << i;
        size_t differ = 0;
        // Only the overlapping bytes are compared, so a size mismatch is still reported. The loop
        // counts every differing byte and does not stop at the first one.
        for (size_t k = 0; k < std::min(want[i].texels.size(), got[i].texels.size()); ++k)
            differ += want[i].texels[k] != got[i].texels[k];
        EXPECT_EQ(want[i].texels.size(), got[i].texels.size()) << what << " level " << i;
        EXPECT_EQ(differ, 0u) << what << " level " << i << ": bytes unlike GLU's";
    }
}

// Each case sets GLU's levels, read back from GL, as the reference, then checks the supply's chain
// twice: once computed on the CPU and once uploaded to a second texture and read back.
TEST(GlCompat, MipmapChainIsGluBuild2DMipmapsLevelForLevel)
{
    GlTestWindow window;
    ASSERT_TRUE(window.isReady());
    struct Case {
        int width, height;
        GLenum format;
    };
    // The show's picture sizes (scaled down and up), power-of-two ones, odd
    // ones and single rows and columns.
    const Case cases[] = {
        {1280, 800, GL_RGB}, {640, 400, GL_RGB}, {1024, 768, GL_RGBA}, {64, 64, GL_RGB}, {256, 32, GL_RGB},
        {7, 5, GL_RGBA},     {1, 6, GL_RGB},     {12, 1, GL_RGB},      {3, 1, GL_RGBA},  {96, 80, GL_LUMINANCE_ALPHA},
        {2048, 1024, GL_RGB}};
    for (const Case& c : cases) {
        // This label goes into every failure message, so a mismatch names the picture size it came
        // from.
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        const int bytes = formatBytes(c.format);
        const std::vector<uint8_t> picture = testPicture(c.width, c.height, bytes);
        // Unpack alignment 1 lets rows like the 3-byte rows of the 1 x 6 RGB case be read tightly
        // from the picture.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        GLuint textures[2] = {0, 0};
        glcompat::genTextures(2, textures); // as the web build's glGenTextures
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        // gluBuild2DMipmaps returns 0 on success, and only then is the reference chain meaningful.
        ASSERT_EQ(
            gluBuild2DMipmaps(GL_TEXTURE_2D, bytes, c.width, c.height, c.format, GL_UNSIGNED_BYTE, picture.data()), 0);
        const std::vector<glcompat::MipLevel> glu = readLevels(c.format);

        expectSameLevels(glu, glcompat::gluMipmapChain(picture.data(), c.width, c.height, bytes, 1 << 14),
                         what + " (CPU)");
        // The supply uploads into textures[1], so the reference levels in textures[0] are never
        // overwritten.
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        ASSERT_EQ(glcompat::build2DMipmaps(GL_TEXTURE_2D, bytes, c.width, c.height, c.format, GL_UNSIGNED_BYTE,
                                           picture.data()),
                  0);
        expectSameLevels(glu, readLevels(c.format), what + " (uploaded)");
        // Names made by the supply's genTextures are released through its deleteTextures.
        glcompat::deleteTextures(2, textures);
    }
}

// Each helper is compared with GLU on a modelview matrix that is already translated and rotated. A
// helper that loaded its result, instead of multiplying it onto the current matrix, would
// therefore fail.
TEST(GlCompat, CameraHelpersMultiplyTheCurrentMatrixAsGluDoes)
{
    GlTestWindow window;
    ASSERT_TRUE(window.isReady());
    struct LookAt {
        double eye[3], centre[3], up[3];
    };
    // The scenes' cameras; the star field's up vector is neither unit
    // length nor at right angles to the view.
    const LookAt looks[] = {{{0, 0, 0}, {0, 0, 100}, {0, 1, 0}},     {{10, 10, 100}, {0, 0, 0}, {0, 1, 0}},
                            {{0, 0, 0.1}, {0, 0, -2.2}, {0, 1, 0}},  {{200, 200, 200}, {0, 0, 0}, {0, 1, 0}},
                            {{100, 150, 200}, {0, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 0, -2}, {0.644, 0.765, 0.7}}};
    // Each row holds field of view in degrees, aspect, near and far. The last row has a wide 90
    // degree view and a near plane of 0.01.
    const double perspectives[][4] = {{45, 1.333, 1, 1000}, {65, 1.333, 0.01, 1900}, {90, 16.0 / 9.0, 0.01, 3}};
    // The two closures are taken generically, so the same comparison serves lookAt and
    // perspective. GLU's result is read first, then the matrix is rebuilt the same way before the
    // supply's call.
    auto compare = [](auto&& glu, auto&& supply, const std::string& what) {
        GLfloat want[16], got[16];
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Translate and rotate make the starting matrix far from the identity, so a multiply in
        // the wrong order shows in the result.
        glTranslatef(1, 2, 3); // something to multiply
        glRotatef(30, 0.3f, 1, 0.2f);
        glu();
        ::glGetFloatv(GL_MODELVIEW_MATRIX, want);
        glLoadIdentity();
        glTranslatef(1, 2, 3);
        glRotatef(30, 0.3f, 1, 0.2f);
        supply();
        ::glGetFloatv(GL_MODELVIEW_MATRIX, got);
        // The tolerance is relative for large elements: a wanted 200 allows 0.002, while anything
        // under 1 in size allows 1e-5.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5 * std::max(1.0f, std::fabs(want[i]))) << what << " element " << i;
    };
    for (const LookAt& l : looks) {
        const double* e = l.eye;
        const double* c = l.centre;
        const double* u = l.up;
        compare([&] { gluLookAt(e[0], e[1], e[2], c[0], c[1], c[2], u[0], u[1], u[2]); },
                [&] { glcompat::lookAt(e[0], e[1], e[2], c[0], c[1], c[2], u[0], u[1], u[2]); },
                "lookAt from " + std::to_string(e[0]) + ", " + std::to_string(e[1]) + ", " + std::to_string(e[2]));
    }
    // gluPerspective multiplies the current matrix whichever mode is set, so comparing on the
    // modelview tests the same product.
    for (const auto& p : perspectives)
        compare([&] { gluPerspective(p[0], p[1], p[2], p[3]); }, [&] { glcompat::perspective(p[0], p[1], p[2], p[3]); },
                "perspective " + std::to_string(p[0]));
}

// Each vertex has 3 position floats, 3 normal floats and 2 texture coordinates at the same index
// in the arrays. The indices name three vertices per triangle.
struct TestMesh {
    std::vector<GLfloat> positions, normals, texCoords;
    std::vector<GLuint> indices;
};

// A torus: normals in every direction, some faces turned away.
TestMesh torus(int around, int across)
{
    TestMesh m;
    const double pi = 3.14159265358979323846;
    // The inclusive bounds repeat the seam vertices, so texture coordinates reach 1 instead of
    // wrapping to 0. torus(48, 24) makes 49 * 25 = 1225 vertices.
    for (int i = 0; i <= around; ++i)
        for (int j = 0; j <= across; ++j) {
            const double a = 2 * pi * i / around, b = 2 * pi * j / across;
            // The unit normal of the tube at angles a and b. The position below is the ring centre
            // at radius 1.2, pushed 0.5 out along this normal.
            const double n[3] = {std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};
            for (int k = 0; k < 3; ++k)
                m.normals.push_back(static_cast<GLfloat>(n[k]));
            m.positions.push_back(static_cast<GLfloat>(std::cos(a) * 1.2 + 0.5 * n[0]));
            m.positions.push_back(static_cast<GLfloat>(std::sin(a) * 1.2 + 0.5 * n[1]));
            m.positions.push_back(static_cast<GLfloat>(0.5 * n[2]));
            m.texCoords.push_back(static_cast<GLfloat>(i) / around);
            m.texCoords.push_back(static_cast<GLfloat>(j) / across);
        }
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            // Vertex (i, j) sits at i * (across + 1) + j, and next is the same j on the following
            // ring. With across 24, vertex (1, 0) is index 25.
            const GLuint v = static_cast<GLuint>(i * (across + 1) + j), next = v + static_cast<GLuint>(across + 1);
            // Each quad becomes two triangles, so torus(48, 24) has 48 * 24 * 6 = 6912 indices.
            for (GLuint k : {v, next, v + 1, v + 1, next, next + 1})
                m.indices.push_back(k);
        }
    return m;
}

// A flat n x n grid over the whole window, texture coordinates 0 to 1.
TestMesh grid(int n)
{
    // n must be at least 2, since coordinates are divided by n - 1. Positions span -1..1, filling
    // the window when the matrices are the identity.
    TestMesh m;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const GLfloat u = static_cast<GLfloat>(x) / (n - 1), v = static_cast<GLfloat>(y) / (n - 1);
            m.positions.insert(m.positions.end(), {2 * u - 1, 2 * v - 1, 0});
            m.normals.insert(m.normals.end(), {0, 0, 1});
            m.texCoords.insert(m.texCoords.end(), {u, v});
        }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            // up is the same column one row higher. For n = 260 the grid has 67,600 vertices, so
            // its indices go past what 16 bits can hold.
            const GLuint v = static_cast<GLuint>(y * n + x), up = v + static_cast<GLuint>(n);
            for (GLuint k : {v, v + 1, up + 1, v, up + 1, up})
                m.indices.push_back(k);
        }
    return m;
}

// A smooth 64 x 64 picture, linearly filtered: nearby coordinates give
// nearby colours, distant ones clearly different colours.
GLuint patternTexture()
{
    // Red is x * 4 and green is y * 4, both 0..252, while blue follows a smooth sine pattern
    // around 128.
    std::vector<uint8_t> p;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            p.insert(p.end(), {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4),
                               static_cast<uint8_t>(128 + 127 * std::sin(x * 0.2) * std::cos(y * 0.15))});
    GLuint id = 0;
    // The texture is made with plain GL, so both drawing paths sample the same object.
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return id;
}

// Mean absolute difference of the colour channels, 0 to 255.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Four bytes make up a pixel, and index 3 of each is skipped as alpha. The sum is divided by
    // the number of colour bytes: a 96 x 96 picture has 27,648.
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3)
            sum += std::abs(a[i] - b[i]);
    return sum / (a.size() / 4 * 3);
}

// Client states are always switched on with plain GL. Only the pointer calls change between the
// supply and GL, and stride 0 means the arrays are tightly packed.
void setArrays(const TestMesh& m, bool supply)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (supply) {
        glcompat::vertexPointer(3, GL_FLOAT, 0, m.positions.data());
        glcompat::normalPointer(GL_FLOAT, 0, m.normals.data());
        glcompat::texCoordPointer(2, GL_FLOAT, 0, m.texCoords.data());
    } else {
        ::glVertexPointer(3, GL_FLOAT, 0, m.positions.data());
        ::glNormalPointer(GL_FLOAT, 0, m.normals.data());
        ::glTexCoordPointer(2, GL_FLOAT, 0, m.texCoords.data());
    }
}

// The torus is drawn three ways with identical matrices and texture. The first uses GL's own
// sphere map, the second the supply's, and the third uses no texture generation at all, which
// makes the draw use the mesh's own coordinates.
TEST(GlCompat, SphereMapDrawsAsGlSphereMap)
{
    constexpr int size = 96;
    GlTestWindow window(size, size);
    ASSERT_TRUE(window.isReady());
    const TestMesh mesh = torus(48, 24);
    const GLuint texture = patternTexture();
    struct Case {
        const char* name;
        float scale[3];
        bool normalize;
    };
    // Unequal scaling needs the inverse transpose and GL_NORMALIZE.
    const Case cases[] = {{"turned", {1, 1, 1}, false}, {"stretched, normalised", {1.5f, 0.8f, 1.2f}, true}};
    enum class Way { gl, supply, none };
    for (const Case& c : cases) {
        auto draw = [&](Way way) {
            glClearColor(0, 0, 0, 1);
            // Depth is cleared along with colour, since the depth test is on and the three draws
            // would otherwise hide one another.
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            gluPerspective(45, 1, 1, 100);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            gluLookAt(0, 1, 6, 0, 0, 0, 0, 1, 0);
            glRotatef(35, 1, 1, 0.5f);
            // Scaling comes last, so for the stretched case the normals pass through an unequal
            // scale.
            glScalef(c.scale[0], c.scale[1], c.scale[2]);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture);
            setArrays(mesh, way == Way::supply);
            const auto count = static_cast<GLsizei>(mesh.indices.size());
            if (way == Way::supply) {
                // The supply's generation is set up and enabled, then switched off after drawing,
                // so the next draw starts with generation off.
                glcompat::texGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
                glcompat::texGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
                glcompat::enable(GL_TEXTURE_GEN_S);
                glcompat::enable(GL_TEXTURE_GEN_T);
                if (c.normalize)
                    glcompat::enable(GL_NORMALIZE);
                glcompat::drawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, mesh.indices.data());
                glcompat::disable(GL_TEXTURE_GEN_S);
                glcompat::disable(GL_TEXTURE_GEN_T);
                glcompat::disable(GL_NORMALIZE);
            } else {
                // Way::none skips these calls, so glDrawElements samples the mesh's own texture
                // coordinates.
                if (way == Way::gl) {
                    ::glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
                    ::glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
                    ::glEnable(GL_TEXTURE_GEN_S);
                    ::glEnable(GL_TEXTURE_GEN_T);
                }
                if (c.normalize)
                    ::glEnable(GL_NORMALIZE);
                ::glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, mesh.indices.data());
                ::glDisable(GL_TEXTURE_GEN_S);
                ::glDisable(GL_TEXTURE_GEN_T);
                ::glDisable(GL_NORMALIZE);
            }
            // Every draw clears and rebuilds its matrices first, so each picture depends only on
            // its way of drawing.
            return readPixels(size, size);
        };
        const std::vector<uint8_t> reference = draw(Way::gl);
        const std::vector<uint8_t> supplied = draw(Way::supply);
        const std::vector<uint8_t> meshCoords = draw(Way::none);
        // Rounding apart, the same picture; the mesh's own coordinates (what
        // the browser drew before) are far off, so the measure can tell.
        EXPECT_LT(meanDifference(reference, supplied), 0.5) << c.name;
        EXPECT_GT(meanDifference(reference, meshCoords), 10.0) << c.name;
    }
}

// The 9 x 9 grid fits in 16-bit indices, while the 260 x 260 grid needs more than 65,536 vertices.
// The supply must draw both with 32-bit indices and match GL's picture exactly.
TEST(GlCompat, ThirtyTwoBitIndicesDrawAsGlDrawsThem)
{
    constexpr int size = 64;
    GlTestWindow window(size, size);
    ASSERT_TRUE(window.isReady());
    const GLuint texture = patternTexture();
    // 16-bit indices reach 65536 vertices; the larger grid is drawn from
    // expanded arrays.
    for (int n : {9, 260}) {
        const TestMesh mesh = grid(n);
        auto draw = [&](bool supply) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            // A 20 degree turn about z pushes the grid's corners out of the window and makes the
            // texture cross pixels at a slant.
            glRotatef(20, 0, 0, 1);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture);
            setArrays(mesh, supply);
            const auto count = static_cast<GLsizei>(mesh.indices.size());
            if (supply)
                glcompat::drawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, mesh.indices.data());
            else
                ::glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, mesh.indices.data());
            return readPixels(size, size);
        };
        const std::vector<uint8_t> reference = draw(false);
        // The draws must match exactly: not a single pixel may differ.
        EXPECT_EQ(differingPixels(reference, draw(true)), 0) << n << " x " << n;
        // The arrays are the caller's again afterwards.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ::glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_INT, mesh.indices.data());
        // The last setArrays call gave the pointers through the supply. Plain glDrawElements must
        // still find them and draw the reference picture.
        EXPECT_EQ(differingPixels(reference, readPixels(size, size)), 0) << n << " x " << n << ", drawn again";
    }
}

// Textures are loaded through the supply, then both GL and the supply answer the same level
// queries. Level 1 is never defined, so both must give the same answer for an empty level.
TEST(GlCompat, TextureQueriesAnswerAsGlDoes)
{
    GlTestWindow window;
    ASSERT_TRUE(window.isReady());
    struct Case {
        GLint internalFormat;
        GLenum format;
        int width, height;
    };
    // The font, the pictures and the render targets, as the show defines them.
    const Case cases[] = {{2, GL_LUMINANCE_ALPHA, 512, 512}, {3, GL_RGB, 64, 32}, {4, GL_RGBA, 16, 8}};
    const GLenum pnames[] = {GL_TEXTURE_WIDTH, GL_TEXTURE_HEIGHT, GL_TEXTURE_RED_SIZE, GL_TEXTURE_ALPHA_SIZE,
                             GL_TEXTURE_LUMINANCE_SIZE};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.internalFormat) + ", " + std::to_string(c.width);
        GLuint id = 0;
        glcompat::genTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        const std::vector<uint8_t> texels = testPicture(c.width, c.height, formatBytes(c.format));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glcompat::texImage2D(GL_TEXTURE_2D, 0, c.internalFormat, c.width, c.height, 0, c.format, GL_UNSIGNED_BYTE,
                             texels.data());
        for (GLint level : {0, 1})
            for (GLenum pname : pnames) {
                GLint want = -1, got = -2;
                ::glGetTexLevelParameteriv(GL_TEXTURE_2D, level, pname, &want);
                glcompat::getTexLevelParameteriv(GL_TEXTURE_2D, level, pname, &got);
                EXPECT_EQ(got, want) << what << " level " << level << " pname " << pname;
            }
        GLint real = 0, supplied = 0;
        ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &real);
        glcompat::getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &supplied);
        // The supply reports the format enum as the internal format, so 3 comes back as GL_RGB. GL
        // may answer either with the number or with the enum.
        EXPECT_EQ(supplied, static_cast<GLint>(c.format)) << what;
        EXPECT_TRUE(real == c.internalFormat || real == static_cast<GLint>(c.format)) << what << ": GL said " << real;
        glcompat::deleteTextures(1, &id);
    }

    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // A proxy of 256 can be made. One twice the largest size cannot, and GL then reports width 0,
    // which the supply must report too.
    for (GLsizei side : {256, 2 * maxSide}) {
        GLint want = -1, got = -2;
        ::glTexImage2D(GL_PROXY_TEXTURE_2D, 0, 4, side, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        ::glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &want);
        glcompat::texImage2D(GL_PROXY_TEXTURE_2D, 0, 4, side, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glcompat::getTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &got);
        EXPECT_EQ(got, want) << "proxy " << side;
    }
}

// A 2 x 2 red image is set on name 0 with nearest filtering, so its one level is complete. Binding
// another texture and then 0 again must bring back that image.
TEST(GlCompat, TextureNameZeroKeepsItsImageAsGlDefaultTextureDoes)
{
    GlTestWindow window(8, 8);
    ASSERT_TRUE(window.isReady());
    const uint8_t red[4 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    glcompat::bindTexture(GL_TEXTURE_2D, 0);
    glcompat::texImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
    glcompat::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    const GLuint green = solidTexture(0, 255, 0); // binds another texture in between
    glcompat::bindTexture(GL_TEXTURE_2D, 0);
    GLint width = 0;
    glcompat::getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 2);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    // Pixel (4, 4) is the centre of the 8 x 8 window, where the quad samples the red image rather
    // than green.
    const auto px = readPixel(4, 4);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    glDeleteTextures(1, &green);
}

TEST(GlCompat, ScissorAttributeAndCurrentColourComeBackAsGlKeepsThem)
{
    GlTestWindow window;
    ASSERT_TRUE(window.isReady());
    // Starting both disabled and enabled checks that popAttrib restores the scissor switch in
    // either direction, as well as the box.
    for (bool enabledBefore : {false, true}) {
        ::glScissor(1, 2, 30, 40);
        enabledBefore ? ::glEnable(GL_SCISSOR_TEST) : ::glDisable(GL_SCISSOR_TEST);
        glcompat::pushAttrib(GL_SCISSOR_BIT);
        ::glScissor(5, 6, 7, 8);
        enabledBefore ? ::glDisable(GL_SCISSOR_TEST) : ::glEnable(GL_SCISSOR_TEST);
        glcompat::popAttrib();
        GLint box[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(box[0], 1);
        EXPECT_EQ(box[1], 2);
        EXPECT_EQ(box[2], 30);
        EXPECT_EQ(box[3], 40);
        EXPECT_EQ(::glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, enabledBefore);
    }
    ::glDisable(GL_SCISSOR_TEST);

    // color3f must leave alpha at 1 as GL does, and getFloatv must answer all four channels the
    // way GL does.
    for (bool withAlpha : {true, false}) {
        if (withAlpha)
            glcompat::color4f(0.2f, 0.4f, 0.6f, 0.8f);
        else
            glcompat::color3f(0.3f, 0.5f, 0.7f);
        GLfloat want[4] = {0, 0, 0, 0}, got[4] = {-1, -1, -1, -1};
        ::glGetFloatv(GL_CURRENT_COLOR, want);
        glcompat::getFloatv(GL_CURRENT_COLOR, got);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(got[i], want[i]) << (withAlpha ? "color4f " : "color3f ") << i;
    }
}

// The page could have a context lost and made anew, and the tests make one
// after another: what the supplies keep belongs to the context it was set in.
TEST(GlCompat, EachContextKeepsItsOwnState)
{
    GlTestWindow window;
    ASSERT_TRUE(window.isReady());
    SDL_Window* sdlWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext first = SDL_GL_GetCurrentContext();
    ASSERT_NE(first, nullptr);
    // The box is read from GL itself, so it shows what the supply's popAttrib actually restored.
    auto expectBox = [](GLint x, GLint y, GLint w, GLint h, const char* where) {
        GLint box[4] = {0, 0, 0, 0};
        ::glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(box[0], x) << where;
        EXPECT_EQ(box[1], y) << where;
        EXPECT_EQ(box[2], w) << where;
        EXPECT_EQ(box[3], h) << where;
    };
    auto expectColour = [](GLfloat r, const char* where) {
        GLfloat got[4] = {-1, -1, -1, -1};
        glcompat::getFloatv(GL_CURRENT_COLOR, got);
        EXPECT_FLOAT_EQ(got[0], r) << where;
    };
    ::glScissor(1, 2, 30, 40);
    // The push and the colour are made in the first context. The second context, made next, must
    // see neither of them.
    glcompat::pushAttrib(GL_SCISSOR_BIT);
    glcompat::color4f(0.2f, 0.4f, 0.6f, 0.8f);

    SDL_GLContext second = SDL_GL_CreateContext(sdlWindow); // made current
    ASSERT_NE(second, nullptr) << SDL_GetError();
    // A new context starts with current colour 1, 1, 1, 1, so red 1 shows that the 0.2 set in the
    // first context did not carry over.
    expectColour(1.0f, "a new context's colour is GL's default");
    glcompat::color4f(0.9f, 0.1f, 0.1f, 1.0f);
    ::glScissor(5, 6, 7, 8);
    // Popping an empty stack in the second context must leave its box at 5, 6, 7, 8, not the 1, 2,
    // 30, 40 pushed in the first.
    glcompat::popAttrib(); // nothing pushed here
    expectBox(5, 6, 7, 8, "the second context popped the first one's attributes");

    // The first context is made current before the second is forgotten and deleted, so the
    // following checks run in the first.
    ASSERT_EQ(SDL_GL_MakeCurrent(sdlWindow, first), 0) << SDL_GetError();
    glcompat::forgetContext(second);
    SDL_GL_DeleteContext(second);
    expectColour(0.2f, "the first context's colour");
    ::glScissor(9, 9, 9, 9);
    // The push from before the second context existed is still there, so popping restores 1, 2,
    // 30, 40 over 9, 9, 9, 9.
    glcompat::popAttrib();
    expectBox(1, 2, 30, 40, "the first context's pushed attributes");
}

// A context released and another made at its address: the supplies know
// contexts only by address, so the new one would inherit the old one's
// switches, colour, attribute stack, arrays and images unless the release
// drops them. The address is kept here by making the released one current
// again, which is what the table sees when the allocator hands it out anew.
TEST(GlCompat, AContextMadeWhereAReleasedOneWasStartsAfresh)
{
    GlTestWindow window(8, 8);
    ASSERT_TRUE(window.isReady());
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    ASSERT_NE(context, nullptr);
    // Switches, colour, an attribute push and an image on name 0 are all set here, so
    // forgetContext has every kind of kept state to drop.
    glcompat::enable(GL_NORMALIZE);
    glcompat::enable(GL_TEXTURE_GEN_S);
    glcompat::color4f(0.2f, 0.4f, 0.6f, 0.8f);
    ::glScissor(1, 2, 3, 4);
    glcompat::pushAttrib(GL_SCISSOR_BIT);
    const uint8_t red[4] = {255, 0, 0, 255};
    glcompat::bindTexture(GL_TEXTURE_2D, 0);
    glcompat::texImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);

    // The context is forgotten while it is still current, so every query below reaches the supply
    // as if it were a new context at the same address.
    glcompat::forgetContext(context);

    EXPECT_FALSE(glcompat::isEnabled(GL_NORMALIZE));
    EXPECT_FALSE(glcompat::isEnabled(GL_TEXTURE_GEN_S));
    GLfloat colour[4] = {0, 0, 0, 0};
    glcompat::getFloatv(GL_CURRENT_COLOR, colour);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(colour[i], 1.0f) << "current colour " << i;
    ::glScissor(5, 6, 7, 8);
    glcompat::popAttrib(); // nothing was pushed in this context
    GLint box[4] = {0, 0, 0, 0};
    ::glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 5) << "the released context's attribute stack was popped";
    glcompat::bindTexture(GL_TEXTURE_2D, 0);
    GLint width = -1;
    glcompat::getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    // Width 0 means name 0 has no image in the fresh state, so the red 1 x 1 image did not survive
    // forgetContext.
    EXPECT_EQ(width, 0) << "the default texture kept the released context's image";
}

} // namespace
