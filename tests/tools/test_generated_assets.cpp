// The pictures, meshes and font the build generated into the run folder, read
// back with the show's own loaders, and a second generation compared byte for
// byte with the first.
#include "gfx/glf_font.h"
#include "gfx/model.h"
#include "gl_fixture.h"
#include "platform/image_decoder.h"
#include "message_boxes.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- pictures

struct PictureCase {
    const char* path;
    int width, height, bitsPerPixel;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.path; }

// Every picture the show loads. 24 bits for pictures drawn opaque; the bar is
// the one picture that blends through its alpha.
const PictureCase pictureCases[] = {
    {"data/loadingscreen.jpg", 1024, 768, 24}, {"data/bumpmap.jpg", 512, 512, 24},  {"data/doom.jpg", 512, 512, 24},
    {"data/blue.jpg", 512, 512, 24},           {"data/c64_1.jpg", 1280, 800, 24},   {"data/c64_2.jpg", 1280, 800, 24},
    {"data/c64_3.jpg", 1280, 800, 24},         {"data/c64_4.jpg", 1280, 800, 24},   {"data/c64_5.png", 1280, 800, 24},
    {"data/c64_6.jpg", 1280, 800, 24},         {"data/door.jpg", 512, 512, 24},     {"data/star.jpg", 64, 64, 24},
    {"data/greets.jpg", 1024, 768, 24},        {"data/history.png", 1024, 768, 24}, {"data/credits.jpg", 1024, 768, 24},
    {"data/bottom.png", 1024, 128, 32},        {"data/vubar.jpg", 256, 32, 24},     {"data/ansigirl.jpg", 640, 400, 24},
    {"data/rushed.png", 1024, 768, 24},
};

// Pixel (x, y) of a decoded picture, y = 0 at the top: red, green, blue(, alpha).
const uint8_t* pixelAt(const platform::DecodedImage& img, int x, int y)
{
    return img.topRow + static_cast<std::ptrdiff_t>(y) * img.pitch +
           static_cast<std::ptrdiff_t>(x) * (img.bitsPerPixel / 8);
}

int luminance(const uint8_t* rgb) { return (rgb[0] * 77 + rgb[1] * 150 + rgb[2] * 29) >> 8; }

class GeneratedAssetsPicture : public testing::TestWithParam<PictureCase> {};

TEST_P(GeneratedAssetsPicture, SizeChannelsAndContent)
{
    const PictureCase& c = GetParam();
    const platform::DecodedImage img = platform::decodeImage(c.path);
    ASSERT_TRUE(img.error.empty()) << img.error;
    EXPECT_EQ(img.width, c.width);
    EXPECT_EQ(img.height, c.height);
    ASSERT_EQ(img.bitsPerPixel, c.bitsPerPixel);
    ASSERT_NE(img.topRow, nullptr);

    // Not blank: a flat picture is a failed paint, not an asset.
    int lo = 255, hi = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const int l = luminance(pixelAt(img, x, y));
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    EXPECT_GE(hi - lo, 64) << "luminance only spans " << lo << " to " << hi;
}

INSTANTIATE_TEST_SUITE_P(, GeneratedAssetsPicture, testing::ValuesIn(pictureCases),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                             const fs::path p(info.param.path);
                             return p.stem().string() + "_" + p.extension().string().substr(1);
                         });

// The bar is drawn upright at the bottom and mirrored at the top, so its
// chrome edge must be its top rows; and it must not blend away to nothing.
TEST(GeneratedAssetsPictureBar, VisibleWithTheBrightEdgeOnTop)
{
    const platform::DecodedImage img = platform::decodeImage("data/bottom.png");
    ASSERT_EQ(img.bitsPerPixel, 32) << img.error;
    ASSERT_EQ(img.height, 128);
    auto rowsMean = [&](int y0, int y1, bool alpha) {
        double sum = 0.0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < img.width; ++x)
                sum += alpha ? pixelAt(img, x, y)[3] : luminance(pixelAt(img, x, y));
        return sum / (static_cast<double>(y1 - y0) * img.width);
    };
    EXPECT_GE(rowsMean(0, img.height, true), 128.0) << "mean alpha";
    EXPECT_GT(rowsMean(0, 8, false), 2.0 * rowsMean(56, 72, false)) << "edge rows against the band's middle";
}

// The retro screens are 320 x 200 blown up 4 times without smoothing: the
// lossless one must be made of flat 4 x 4 blocks.
TEST(GeneratedAssetsPictureRetro, LosslessScreenIsFourTimesBlocky)
{
    const platform::DecodedImage img = platform::decodeImage("data/c64_5.png");
    ASSERT_EQ(img.width, 1280) << img.error;
    ASSERT_EQ(img.height, 800);
    const int bytes = img.bitsPerPixel / 8;
    int blurred = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            blurred += !std::equal(pixelAt(img, x, y), pixelAt(img, x, y) + bytes, pixelAt(img, x & ~3, y & ~3));
    EXPECT_EQ(blurred, 0) << "pixels that differ from their 4 x 4 block";
}

// The star field draws this sprite a few pixels wide, where the mipmaps
// average it: the light has to fill most of the picture, white at the
// centre, and stop at a black border so the square never shows.
TEST(GeneratedAssetsPictureStar, BrightSoftDiscInsideABlackBorder)
{
    const platform::DecodedImage img = platform::decodeImage("data/star.jpg");
    ASSERT_EQ(img.width, 64) << img.error;
    ASSERT_EQ(img.height, 64);

    double sum = 0.0;
    int borderMax = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = pixelAt(img, x, y);
            sum += luminance(p);
            if (std::min({x, y, img.width - 1 - x, img.height - 1 - y}) < 2)
                borderMax = std::max({borderMax, int(p[0]), int(p[1]), int(p[2])});
        }
    // What a sprite minified to one texel shows.
    EXPECT_GE(sum / (img.width * img.height), 80.0) << "mean luminance";
    EXPECT_LE(borderMax, 12) << "brightest channel in the two outer rows and columns";

    for (auto [x, y] : {std::pair{31, 31}, std::pair{32, 31}, std::pair{31, 32}, std::pair{32, 32}}) {
        const uint8_t* p = pixelAt(img, x, y);
        EXPECT_GE(std::min({p[0], p[1], p[2]}), 240) << "centre (" << x << ", " << y << ") is not white";
    }
    // Halfway out along the diagonals, clear of any flare on the axes, it is
    // still bright: the light falls off only near the edge.
    for (auto [x, y] : {std::pair{20, 20}, std::pair{43, 20}, std::pair{20, 43}, std::pair{43, 43}})
        EXPECT_GE(luminance(pixelAt(img, x, y)), 150) << "at (" << x << ", " << y << ")";
}

// The launcher icon in every size it is installed in: a rounded tile, clear
// in the corners and opaque across its middle, with the 9 painted on it.
class GeneratedAssetsIcon : public testing::TestWithParam<int> {};

TEST_P(GeneratedAssetsIcon, RoundedOpaqueTileWithClearCorners)
{
    const int size = GetParam();
    const std::string path =
        "packaging/icons/" + std::to_string(size) + "x" + std::to_string(size) + "/quorblestration9.png";
    const platform::DecodedImage img = platform::decodeImage(path.c_str());
    ASSERT_TRUE(img.error.empty()) << img.error;
    ASSERT_EQ(img.width, size);
    ASSERT_EQ(img.height, size);
    ASSERT_EQ(img.bitsPerPixel, 32);

    const int last = size - 1;
    for (auto [x, y] : {std::pair{0, 0}, std::pair{last, 0}, std::pair{0, last}, std::pair{last, last}})
        EXPECT_EQ(pixelAt(img, x, y)[3], 0) << "corner (" << x << ", " << y << ")";
    // The middle row and column from rim to rim.
    const int from = size / 10, to = size - size / 10;
    int lo = 255, hi = 0;
    for (int i = from; i < to; ++i)
        for (auto [x, y] : {std::pair{i, size / 2}, std::pair{size / 2, i}}) {
            const uint8_t* p = pixelAt(img, x, y);
            EXPECT_EQ(p[3], 255) << "at (" << x << ", " << y << ")";
            lo = std::min(lo, luminance(p));
            hi = std::max(hi, luminance(p));
        }
    EXPECT_GE(hi - lo, 64) << "luminance across the middle only spans " << lo << " to " << hi;
}

INSTANTIATE_TEST_SUITE_P(, GeneratedAssetsIcon, testing::Values(48, 64, 128, 256, 512));

// ---------------------------------------------------------------- meshes

struct MeshCase {
    const char* path;
    int minVertices, maxVertices; // over all meshes of the file
    float minExtent, maxExtent;   // widest side of the bounding box, scene units
};

void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.path; }

// Sized for the scenes' cameras: a mesh far off these sizes fills the view
// wrongly, and vertex counts far off them are too coarse or too slow.
const MeshCase meshCases[] = {
    {"data/spikeball.ebr", 2000, 6000, 150.0f, 190.0f}, // core about 50, spikes to about 85
    {"data/slimy.ebr", 4000, 6000, 280.0f, 320.0f},     // about 295 tall
    {"data/rarkube.ebr", 2400, 3600, 50.0f, 70.0f},     // half-size about 30
    {"data/hisphere.ebr", 8000, 20000, 100.0f, 120.0f}, // radius about 55
};

class GeneratedAssetsMesh : public testing::TestWithParam<MeshCase> {};

TEST_P(GeneratedAssetsMesh, LoadsWhole)
{
    const MeshCase& c = GetParam();
    MessageBoxRecorder rec; // a damaged asset fails with its reason
    Model model(c.path);
    EXPECT_TRUE(rec.boxes.empty()) << rec.text();
    ASSERT_GE(model.meshCount, 1);

    int vertices = 0;
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int32_t m = 0; m < model.meshCount; ++m) {
        SCOPED_TRACE("mesh " + std::to_string(m));
        const Mesh& mesh = *model.meshes[static_cast<size_t>(m)];
        ASSERT_GT(mesh.triangleCount, 0);
        vertices += mesh.vertexCount;

        int badPosition = 0, atOrigin = 0, badNormal = 0, badUv = 0;
        float uvLo[2] = {INFINITY, INFINITY}, uvHi[2] = {-INFINITY, -INFINITY};
        for (int32_t v = 0; v < mesh.vertexCount; ++v) {
            const float* p = &mesh.positions[3 * static_cast<size_t>(v)];
            const float* n = &mesh.normals[3 * static_cast<size_t>(v)];
            const float* t = &mesh.texCoords[2 * static_cast<size_t>(v)];
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
                ++badPosition;
                continue;
            }
            // Scenes divide by the distance from the centre; keep well clear of it.
            atOrigin += std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) < 1.0f;
            // A vertex no triangle uses, or only degenerate ones, gets no unit
            // normal and samples the sphere map at a fixed spot.
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            badNormal += !(std::fabs(len - 1.0f) < 1e-3f);
            badUv += !std::isfinite(t[0]) || !std::isfinite(t[1]);
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
            for (int k = 0; k < 2; ++k) {
                uvLo[k] = std::min(uvLo[k], t[k]);
                uvHi[k] = std::max(uvHi[k], t[k]);
            }
        }
        EXPECT_EQ(badPosition, 0) << "positions that are not finite";
        EXPECT_EQ(atOrigin, 0) << "vertices within 1 unit of the origin";
        EXPECT_EQ(badNormal, 0) << "vertices without a unit normal";
        EXPECT_EQ(badUv, 0) << "texture coordinates that are not finite";
        // Texture coordinates set, not left at one value.
        EXPECT_GE(uvHi[0] - uvLo[0], 0.5f);
        EXPECT_GE(uvHi[1] - uvLo[1], 0.5f);

        const size_t indexCount = 3 * static_cast<size_t>(mesh.triangleCount);
        const auto outOfRange = std::count_if(mesh.indices.get(), mesh.indices.get() + indexCount,
                                              [&](uint32_t i) { return i >= static_cast<uint32_t>(mesh.vertexCount); });
        ASSERT_EQ(outOfRange, 0) << "indices outside the mesh";

        // Outward counter-clockwise winding gives a positive enclosed volume;
        // an inside-out mesh is culled away to its back faces.
        double volume = 0.0;
        // Two triangles that walk a shared edge the same way disagree on
        // their facing: one of them is culled and shows as a hole.
        std::map<std::pair<uint32_t, uint32_t>, int> directedEdges;
        for (size_t t = 0; t < indexCount; t += 3) {
            const uint32_t i[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
            const float* a = &mesh.positions[3 * static_cast<size_t>(i[0])];
            const float* b = &mesh.positions[3 * static_cast<size_t>(i[1])];
            const float* d = &mesh.positions[3 * static_cast<size_t>(i[2])];
            volume += (double(a[0]) * (double(b[1]) * d[2] - double(b[2]) * d[1]) +
                       double(a[1]) * (double(b[2]) * d[0] - double(b[0]) * d[2]) +
                       double(a[2]) * (double(b[0]) * d[1] - double(b[1]) * d[0])) /
                      6.0;
            for (int k = 0; k < 3; ++k)
                ++directedEdges[{i[k], i[(k + 1) % 3]}];
        }
        EXPECT_GT(volume, 0.0) << "inside-out winding";
        const auto twice =
            std::count_if(directedEdges.begin(), directedEdges.end(), [](const auto& e) { return e.second > 1; });
        EXPECT_EQ(twice, 0) << "edges whose two triangles wind against each other";
    }
    EXPECT_GE(vertices, c.minVertices);
    EXPECT_LE(vertices, c.maxVertices);
    const float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    EXPECT_GE(extent, c.minExtent);
    EXPECT_LE(extent, c.maxExtent);
}

INSTANTIATE_TEST_SUITE_P(, GeneratedAssetsMesh, testing::ValuesIn(meshCases),
                         [](const testing::TestParamInfo<MeshCase>& info) {
                             std::string name = fs::path(info.param.path).stem().string();
                             return name;
                         });

// The bump scene spins the knot about the vertical axis 555 units in front
// of the eye, with a 45 degree vertical field of view; bars cover the top
// and bottom eighths of the frame. At every angle the knot must fill about
// two thirds of the frame's height and stay clear of the bars.
TEST(GeneratedAssetsSlimy, FillsTwoThirdsOfTheFrameHeightClearOfTheBarsAtEveryAngle)
{
    MessageBoxRecorder rec; // a damaged asset fails with its reason
    Model model("data/slimy.ebr");
    ASSERT_EQ(model.meshCount, 1) << rec.text();
    const Mesh& mesh = *model.meshes[0];
    const double cot = 1.0 / std::tan(22.5 * M_PI / 180.0);
    double lowest = INFINITY, highest = -INFINITY, reach = 0.0;
    for (int step = 0; step < 720; ++step) {
        const double a = step * M_PI / 360.0, c = std::cos(a), s = std::sin(a);
        double top = -INFINITY, bottom = INFINITY;
        for (int32_t v = 0; v < mesh.vertexCount; ++v) {
            const float* p = &mesh.positions[3 * static_cast<size_t>(v)];
            const double depth = 555.0 - p[0] * s + p[2] * c;
            const double y = cot * p[1] / depth; // -1 at the bottom edge, 1 at the top
            top = std::max(top, y);
            bottom = std::min(bottom, y);
        }
        const double height = (top - bottom) / 2.0; // of the frame's height
        lowest = std::min(lowest, height);
        highest = std::max(highest, height);
        reach = std::max({reach, top, -bottom});
    }
    EXPECT_GE(lowest, 0.60) << "smallest share of the frame's height over a turn";
    EXPECT_LE(highest, 0.70) << "largest share of the frame's height over a turn";
    // The bars begin at 0.75; keep at least 1 % of the frame's height clear.
    EXPECT_LE(reach, 0.73) << "furthest reach from the centre line";
}

// Spikes are the outer tips: groups of connected vertices far out from the
// core. Counting groups, not vertices, lets a tip be one vertex or a cap.
TEST(GeneratedAssetsSpikeball, HasThirtyToSixtySpikes)
{
    MessageBoxRecorder rec; // a damaged asset fails with its reason
    Model model("data/spikeball.ebr");
    ASSERT_EQ(model.meshCount, 1) << rec.text();
    const Mesh& mesh = *model.meshes[0];
    const size_t n = static_cast<size_t>(mesh.vertexCount);
    std::vector<float> radius(n);
    for (size_t v = 0; v < n; ++v) {
        const float* p = &mesh.positions[3 * v];
        radius[v] = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    }
    const auto [rMin, rMax] = std::minmax_element(radius.begin(), radius.end());
    EXPECT_NEAR(*rMin, 50.0f, 10.0f) << "core radius";
    EXPECT_NEAR(*rMax, 85.0f, 10.0f) << "spike length";
    const float tipRadius = *rMin + 0.9f * (*rMax - *rMin);

    // Union-find over the edges whose both ends are tips.
    std::vector<size_t> parent(n);
    for (size_t v = 0; v < n; ++v)
        parent[v] = v;
    auto root = [&](size_t v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    for (size_t t = 0; t < 3 * static_cast<size_t>(mesh.triangleCount); t += 3)
        for (int k = 0; k < 3; ++k) {
            const size_t a = mesh.indices[t + k], b = mesh.indices[t + (k + 1) % 3];
            if (radius[a] >= tipRadius && radius[b] >= tipRadius)
                parent[root(a)] = root(b);
        }
    int spikes = 0;
    for (size_t v = 0; v < n; ++v)
        spikes += radius[v] >= tipRadius && root(v) == v;
    EXPECT_GE(spikes, 30);
    EXPECT_LE(spikes, 60);
}

// ---------------------------------------------------------------- font

// The loading screen's font, loaded the way the overlay loads it, with its
// atlas read back from GL.
struct LoadedFont {
    bool load()
    {
        if (!window.isReady())
            return false;
        glGenTextures(1, &texture);
        if (loadGlfFont(&font, "demofont.glf", static_cast<int>(texture)) != 1)
            return false;
        alpha.assign(static_cast<size_t>(font.textureWidth) * font.textureHeight, 0);
        const std::vector<uint8_t> texels =
            readTexture(texture, GL_LUMINANCE_ALPHA, 2, font.textureWidth, font.textureHeight);
        for (size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = texels[2 * i + 1];
        return glGetError() == GL_NO_ERROR;
    }
    const GlfGlyph& glyph(int code) const { return font.glyphs[static_cast<size_t>(code - font.firstChar)]; }
    // Alpha of the atlas texel at column x, row y (row 0 is t = 0).
    int alphaAt(int x, int y) const { return alpha[static_cast<size_t>(y) * font.textureWidth + x]; }

    GlTestWindow window;
    GLuint texture = 0;
    GlfFont font;
    std::vector<uint8_t> alpha;
};

// Texel rectangle of a glyph, left/top inclusive, right/bottom exclusive.
struct TexelRect {
    float x0, y0, x1, y1;
};

TexelRect texelRect(const GlfFont& font, const GlfGlyph& g)
{
    return {std::min(g.s0, g.s1) * font.textureWidth, std::min(g.t0, g.t1) * font.textureHeight,
            std::max(g.s0, g.s1) * font.textureWidth, std::max(g.t0, g.t1) * font.textureHeight};
}

// The codes the loading screen writes: printable ASCII and the "ae" of its
// overflow message.
std::vector<int> shownCodes()
{
    std::vector<int> codes;
    for (int c = 32; c <= 126; ++c)
        codes.push_back(c);
    codes.push_back(0xE6);
    return codes;
}

TEST(GeneratedAssetsFont, CoversTheShownCodesWithInkedUnstretchedGlyphs)
{
    LoadedFont f;
    ASSERT_TRUE(f.load());
    const GlfFont& font = f.font;
    EXPECT_LE(font.textureWidth, 512);
    EXPECT_LE(font.textureHeight, 512);
    ASSERT_LE(font.firstChar, 32);
    ASSERT_GE(font.lastChar, 0xE6);

    for (int code : shownCodes()) {
        SCOPED_TRACE("code " + std::to_string(code));
        const GlfGlyph& g = f.glyph(code);
        // A full-height cell is one text unit, so scale 1.5 gives 27-unit lines.
        EXPECT_NEAR(g.height, 1.0f, 1e-4f);
        EXPECT_GT(g.width, 0.1f);
        EXPECT_LT(g.width, 1.5f);
        const TexelRect r = texelRect(font, g);
        ASSERT_GT(r.x1 - r.x0, 0.5f) << "no texels";
        ASSERT_GT(r.y1 - r.y0, 0.5f) << "no texels";
        // The quad's shape matches its texels, so letters are not squeezed.
        EXPECT_NEAR(g.width / g.height * (r.y1 - r.y0), r.x1 - r.x0, 1.0f);
        if (code == ' ')
            continue;
        int ink = 0;
        for (int y = static_cast<int>(r.y0); y < static_cast<int>(std::ceil(r.y1)); ++y)
            for (int x = static_cast<int>(r.x0); x < static_cast<int>(std::ceil(r.x1)); ++x)
                ink += f.alphaAt(x, y) >= 128;
        EXPECT_GE(ink, 4) << "glyph draws (almost) nothing";
    }
}

TEST(GeneratedAssetsFont, GlyphsFitTheAtlasApartFromEachOther)
{
    LoadedFont f;
    ASSERT_TRUE(f.load());
    const GlfFont& font = f.font;
    std::vector<std::pair<int, TexelRect>> used;
    for (int code = font.firstChar; code <= font.lastChar; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        const GlfGlyph& g = f.glyph(code);
        for (float v : {g.s0, g.t0, g.s1, g.t1}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
        const TexelRect r = texelRect(font, g);
        if (r.x1 - r.x0 > 0.0f && r.y1 - r.y0 > 0.0f)
            used.emplace_back(code, r);
    }
    // Linear filtering reads one texel past the edge: glyphs closer than two
    // texels bleed into each other. (Codes without a glyph may share one.)
    int touching = 0;
    for (size_t i = 0; i < used.size(); ++i)
        for (size_t j = i + 1; j < used.size(); ++j) {
            const TexelRect& a = used[i].second;
            const TexelRect& b = used[j].second;
            const bool same = a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
            if (!same && a.x0 < b.x1 + 2 && b.x0 < a.x1 + 2 && a.y0 < b.y1 + 2 && b.y0 < a.y1 + 2) {
                ++touching;
                ADD_FAILURE() << "codes " << used[i].first << " and " << used[j].first << " are closer than 2 texels";
            }
            if (touching > 10)
                return;
        }
}

// t0 is the quad's top edge: ink of an apostrophe sits near t0, of an
// underscore near t1. Caught this way, an upside-down atlas fails here.
TEST(GeneratedAssetsFont, GlyphsAreUpright)
{
    LoadedFont f;
    ASSERT_TRUE(f.load());
    auto inkCentre = [&](int code) {
        const GlfGlyph& g = f.glyph(code);
        const TexelRect r = texelRect(f.font, g);
        double sum = 0.0, weight = 0.0;
        for (int y = static_cast<int>(r.y0); y < static_cast<int>(std::ceil(r.y1)); ++y)
            for (int x = static_cast<int>(r.x0); x < static_cast<int>(std::ceil(r.x1)); ++x) {
                sum += f.alphaAt(x, y) * (y + 0.5);
                weight += f.alphaAt(x, y);
            }
        // 0 at the quad's top edge, 1 at its bottom edge.
        // No ink at all fails every comparison below.
        const double t = weight > 0 ? sum / weight / f.font.textureHeight : std::nan("");
        return (t - g.t0) / (g.t1 - g.t0);
    };
    EXPECT_LT(inkCentre('\''), 0.45);
    EXPECT_GT(inkCentre('_'), 0.6);
    EXPECT_GT(inkCentre('.'), 0.5);
}

// ---------------------------------------------------------------- determinism

#ifndef Q9_GEN_CARDS_PATH
#define Q9_GEN_CARDS_PATH ""
#endif
#ifndef Q9_GEN_TEXTURES_PATH
#define Q9_GEN_TEXTURES_PATH ""
#endif
#ifndef Q9_MESHGEN_PATH
#define Q9_MESHGEN_PATH ""
#endif
#ifndef Q9_FONTGEN_PATH
#define Q9_FONTGEN_PATH ""
#endif
#ifndef Q9_GEN_MUSIC_PATH
#define Q9_GEN_MUSIC_PATH ""
#endif
#ifndef Q9_FONT_FILE
#define Q9_FONT_FILE ""
#endif

struct Generator {
    const char* name;
    const char* executable;
    const char* extraArgument;      // after the output folder; may be empty
    bool visual;                    // counts toward the visual assets' time
    std::vector<const char*> files; // at least these, relative to the output folder
};

const std::vector<Generator>& generators()
{
    static const std::vector<Generator> all = {
        {"cards",
         Q9_GEN_CARDS_PATH,
         "",
         true,
         {"data/loadingscreen.jpg", "data/credits.jpg", "data/greets.jpg", "data/history.png", "data/rushed.png",
          "data/bottom.png", "data/vubar.jpg"}},
        {"textures",
         Q9_GEN_TEXTURES_PATH,
         "",
         true,
         {"data/bumpmap.jpg", "data/doom.jpg", "data/blue.jpg", "data/door.jpg", "data/star.jpg", "data/c64_1.jpg",
          "data/c64_2.jpg", "data/c64_3.jpg", "data/c64_4.jpg", "data/c64_5.png", "data/c64_6.jpg",
          "data/ansigirl.jpg"}},
        {"meshes",
         Q9_MESHGEN_PATH,
         "",
         true,
         {"data/spikeball.ebr", "data/slimy.ebr", "data/rarkube.ebr", "data/hisphere.ebr"}},
        {"font", Q9_FONTGEN_PATH, Q9_FONT_FILE, true, {"demofont.glf"}},
        {"music", Q9_GEN_MUSIC_PATH, "", false, {"vemo.ogg"}},
    };
    return all;
}

// A fresh folder under the system's temp folder, removed with everything in it.
struct TempFolder {
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "q9_assets_XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    fs::path path;
};

std::vector<char> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Single-quoted for the shell that std::system runs.
std::string quoted(const std::string& s)
{
    std::string out = "'";
    for (char ch : s)
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

// Runs one generator into a fresh folder and compares every file it wrote
// with the run folder's copy. Adds its time to `seconds`.
void regenerateAndCompare(const Generator& gen, const fs::path& runDir, double& seconds)
{
    ASSERT_STRNE(gen.executable, "") << "generator not built";
    TempFolder out;
    ASSERT_FALSE(out.path.empty());

    std::string command = quoted(gen.executable) + " " + quoted(out.path.string());
    if (*gen.extraArgument)
        command += " " + quoted(gen.extraArgument);
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " -> status " << status;

    for (const char* file : gen.files)
        EXPECT_TRUE(fs::is_regular_file(out.path / file)) << file << " not written";
    for (const auto& entry : fs::recursive_directory_iterator(out.path)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path rel = fs::relative(entry.path(), out.path);
        const std::vector<char> second = readFile(entry.path());
        const std::vector<char> first = readFile(runDir / rel);
        if (first.empty()) {
            ADD_FAILURE() << rel << " missing or empty in the run folder";
            continue;
        }
        if (second.size() != first.size()) {
            ADD_FAILURE() << rel << ": " << second.size() << " bytes, the run folder's copy " << first.size();
            continue;
        }
        const auto diff = std::mismatch(first.begin(), first.end(), second.begin());
        EXPECT_TRUE(diff.first == first.end()) << rel << ": first difference at byte " << (diff.first - first.begin());
    }
}

TEST(GeneratedAssetsDeterminism, SecondGenerationIsByteIdentical)
{
    const fs::path runDir = fs::current_path();
    double visualSeconds = 0.0;
    for (const Generator& gen : generators()) {
        SCOPED_TRACE(gen.name);
        double seconds = 0.0;
        regenerateAndCompare(gen, runDir, seconds);
        std::printf("[ timing   ] %-8s generator: %.2f s\n", gen.name, seconds);
        RecordProperty(std::string(gen.name) + "_seconds", std::to_string(seconds));
        if (gen.visual)
            visualSeconds += seconds;
    }
    // Not asserted: a timing test would fail on a busy machine, not on a fault.
    std::printf("[ timing   ] all visual assets generated in %.2f s (budget 20 s)\n", visualSeconds);
    RecordProperty("visual_assets_seconds", std::to_string(visualSeconds));
}

#ifndef Q9_CMAKE_COMMAND
#define Q9_CMAKE_COMMAND "cmake"
#endif

// Runs a command through the shell; its exit status and everything it printed.
std::pair<int, std::string> runCaptured(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {-1, output};
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

const std::vector<std::string> coreFaces = {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf", "DejaVuSansMono.ttf",
                                            "DejaVuSansMono-Bold.ttf"};
const std::vector<std::string> extraFaces = {"DejaVuSansCondensed-Bold.ttf", "DejaVuSans-ExtraLight.ttf",
                                             "DejaVuSerif-BoldItalic.ttf"};

std::vector<std::string> inFolder(const std::string& folder, std::vector<std::string> faces)
{
    for (std::string& face : faces)
        face = folder + "/" + face;
    return faces;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Configure's font check run on its own against two folders, "a" then "b",
// holding empty stand-ins for the given faces ("a/<file>", "b/<file>").
struct FontFolders {
    explicit FontFolders(const std::vector<std::string>& files)
    {
        fs::create_directories(dir.path / "a");
        fs::create_directories(dir.path / "b");
        for (const std::string& file : files)
            std::ofstream(dir.path / file).put('\0');
    }
    std::pair<int, std::string> check() const
    {
        const std::string folders = (dir.path / "a").string() + ";" + (dir.path / "b").string();
        return runCaptured(quoted(Q9_CMAKE_COMMAND) + " " + quoted("-DQ9_FONT_DIRS=" + folders) + " -P " +
                           quoted(std::string(Q9_SOURCE_DIR) + "/tools/fonts.cmake"));
    }
    TempFolder dir;
};

TEST(FontCheck, NamesEveryMissingFaceAndItsPackage)
{
    struct Case {
        const char* name;
        std::vector<std::string> present;
        std::vector<std::string> named;    // in the error
        std::vector<std::string> notNamed; // not in the error
    };
    const std::vector<Case> cases = {
        {"no fonts at all",
         {},
         coreFaces + extraFaces + std::vector<std::string>{"fonts-dejavu-core", "fonts-dejavu-extra"},
         {}},
        // A fresh Debian 12 with fonts-dejavu-core alone.
        {"core faces only", inFolder("a", coreFaces),
         extraFaces + std::vector<std::string>{"apt-get install fonts-dejavu-extra"},
         coreFaces + std::vector<std::string>{"fonts-dejavu-core"}},
        {"one extra face missing",
         inFolder("a", coreFaces) + inFolder("b", {extraFaces[0], extraFaces[1]}),
         {"DejaVuSerif-BoldItalic.ttf (Debian package fonts-dejavu-extra)"},
         coreFaces + std::vector<std::string>{extraFaces[0], extraFaces[1], "fonts-dejavu-core"}},
        {"one core face missing",
         inFolder("b", extraFaces) + inFolder("a", {coreFaces[0], coreFaces[1], coreFaces[2]}),
         {"DejaVuSansMono-Bold.ttf (Debian package fonts-dejavu-core)"},
         extraFaces + std::vector<std::string>{coreFaces[0], coreFaces[1], "fonts-dejavu-extra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontFolders folders(c.present);
        ASSERT_FALSE(folders.dir.path.empty());
        const auto [status, output] = folders.check();
        EXPECT_NE(status, 0) << output;
        // The faces that were found are listed before the error.
        const size_t at = output.find("CMake Error");
        ASSERT_NE(at, std::string::npos) << output;
        const std::string error = output.substr(at);
        for (const std::string& text : c.named)
            EXPECT_NE(error.find(text), std::string::npos) << "should name " << text << ":\n" << error;
        for (const std::string& text : c.notNamed)
            EXPECT_EQ(error.find(text), std::string::npos) << "should not name " << text << ":\n" << error;
    }
}

// Every face found, each in the first folder that has it: the generators
// open exactly the files the check looked at.
TEST(FontCheck, FindsEachFaceInTheFirstFolderThatHasIt)
{
    FontFolders folders(inFolder("a", coreFaces) + inFolder("b", coreFaces + extraFaces));
    ASSERT_FALSE(folders.dir.path.empty());
    const auto [status, output] = folders.check();
    ASSERT_EQ(status, 0) << output;
    for (const auto& [folder, faces] : {std::pair{"a", coreFaces}, std::pair{"b", extraFaces}})
        for (const std::string& face : faces)
            EXPECT_NE(output.find("=" + (folders.dir.path / folder / face).string() + "\n"), std::string::npos)
                << face << " not taken from " << folder << ":\n"
                << output;
    for (const std::string& face : coreFaces)
        EXPECT_EQ(output.find((folders.dir.path / "b" / face).string()), std::string::npos) << output;
}

} // namespace
