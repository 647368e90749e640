/*
 * Tests for the wobble-sphere scene. wobbleBackground clears the screen to a grey that depends on
 * the time since the scene start, and only in its last window follows the bass value in
 * musicSpectrum[2]. wobbleCoefficients picks three frequencies and an amplitude per variant.
 * wobbleDeform pushes each vertex along its normal. sceneWobbleSphere writes the deformed shape
 * into one model from a second, source model left as loaded, taking time from the show clock and
 * phase from the tick count. WobbleAssets loads the same sphere twice plus a texture. The globals
 * backgroundLevel and musicSpectrum are shared, so each test resets what it changes.
 */
#include "audio/music.h"
#include "ebr_fixture.h"
#include "effects/wobble_deform.h"
#include "effects/wobble_sphere.h"
#include "gl_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The scene's start and length in show milliseconds; drawing at start plus span already does
// nothing.
constexpr int32_t showStart = 72000;
constexpr int32_t showSpan = 8000;
constexpr const char* hisphere = "data/hisphere.ebr";

// Copies all 3 × vertexCount position floats of the first mesh; the model must have at least one
// mesh.
std::vector<float> positionsOf(const Model& m)
{
    const Mesh& mesh = *m.meshes[0];
    return {mesh.positions.get(), mesh.positions.get() + 3 * mesh.vertexCount};
}

std::vector<float> normalsOf(const Model& m)
{
    const Mesh& mesh = *m.meshes[0];
    return {mesh.normals.get(), mesh.normals.get() + 3 * mesh.vertexCount};
}

// The clear colour GL holds after the call, read back as RGBA floats.
std::array<float, 4> clearColour()
{
    std::array<float, 4> c{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c.data());
    return c;
}

// Which pixels differ from the colour in the corner (the background).
std::vector<bool> coverage(int w, int h)
{
    // Only the first three bytes (RGB) of each RGBA pixel are compared, against the first pixel
    // returned.
    const std::vector<uint8_t> px = readPixels(w, h);
    std::vector<bool> covered;
    for (size_t i = 0; i < px.size(); i += 4)
        covered.push_back(std::memcmp(&px[i], px.data(), 3) != 0);
    return covered;
}

long countOf(const std::vector<bool>& mask) { return std::count(mask.begin(), mask.end(), true); }

// The sphere scene's inputs, loaded from the run folder.
struct WobbleAssets {
    // Both models load the same file, so the source is the sphere's rest pose and the deformed
    // copy starts identical to it.
    WobbleAssets() : deformed(hisphere), source(hisphere), blue("data/blue.jpg") {}
    bool ready() const { return deformed.meshCount > 0 && source.meshCount > 0; }
    // `uptime` is the tick count at show time 0.
    void draw(int32_t now, uint32_t uptime = 600000, int32_t variant = 1)
    {
        // The last argument is the tick count at `now`. For example, draw(72010, 600000) passes
        // 672010, and draw(73010, 599000) passes 672010 too, which is how the phase test builds
        // two calls at the same moment.
        sceneWobbleSphere(showStart, now, showSpan, &deformed, &source, &blue, variant,
                          uptime + static_cast<uint32_t>(now));
    }
    Model deformed;
    Model source;
    GLWrapper::Texture blue;
};

} // namespace

// Rising bass is followed at once, and falling bass lowers the level by 0.001 per call: 0.5, then
// 0.499 and 0.498 while the bass sits at 0.2, then a jump to 0.6.
TEST(WobbleSphereBackground, FollowsTheBassUpAtOnceAndFallsByAThousandthPerFrame)
{
    GlTestWindow w(8, 8);
    ASSERT_TRUE(w.isReady());
    backgroundLevel = 0.0f;
    // 200000 ms after the start lies in the last window, the only one that tracks the bass.
    const int32_t clock = showStart + 200000;
    const float spectrum[] = {0.5f, 0.2f, 0.2f, 0.6f};
    const float expected[] = {0.5f, 0.499f, 0.498f, 0.6f};
    for (int i = 0; i < 4; ++i) {
        musicSpectrum[2] = spectrum[i];
        wobbleBackground(showStart, clock);
        EXPECT_FLOAT_EQ(backgroundLevel, expected[i]) << "frame " << i;
        const auto c = clearColour();
        EXPECT_FLOAT_EQ(c[0], expected[i]);
        EXPECT_FLOAT_EQ(c[1], expected[i]);
        EXPECT_FLOAT_EQ(c[2], expected[i]);
        EXPECT_FLOAT_EQ(c[3], 0.0f);
        // The centre pixel's green should be about the level times 255; one step of tolerance
        // covers rounding.
        EXPECT_NEAR(readPixel(4, 4)[1], expected[i] * 255.0f, 1.0);
    }
    // Restored so later tests do not see a loud bass.
    musicSpectrum[2] = 0.0f;
}

TEST(WobbleSphereBackground, TimeWindowsFromTheSceneStart)
{
    GlTestWindow w(8, 8);
    ASSERT_TRUE(w.isReady());
    struct Case {
        int32_t offset; // clock - start, ms
        float grey;     // expected clear level
    };
    // Loud bass throughout: only the last window may follow it.
    const Case cases[] = {{-5000, 0.0f}, {0, 0.0f},      {40000, 0.0f},  {40500, 0.75f}, {41000, 0.5f}, {42000, 0.0f},
                          {42001, 0.0f}, {100000, 0.0f}, {110000, 0.0f}, {110001, 0.9f}, {500000, 0.9f}};
    for (const Case& c : cases) {
        backgroundLevel = 0.0f;
        musicSpectrum[2] = 0.9f;
        // Filled with red first, so a frame that skipped the clear would show through.
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        wobbleBackground(showStart, showStart + c.offset);
        EXPECT_FLOAT_EQ(clearColour()[0], c.grey) << "offset " << c.offset;
        EXPECT_FLOAT_EQ(clearColour()[2], c.grey) << "offset " << c.offset;
        // Always cleared, red gone.
        EXPECT_NEAR(readPixel(4, 4)[0], c.grey * 255.0f, 1.0) << "offset " << c.offset;
        EXPECT_NEAR(readPixel(4, 4)[1], c.grey * 255.0f, 1.0) << "offset " << c.offset;
        // The bass level is only tracked in the last window.
        EXPECT_FLOAT_EQ(backgroundLevel, c.offset > 110000 ? 0.9f : 0.0f) << "offset " << c.offset;
    }
    musicSpectrum[2] = 0.0f;
}

TEST(WobbleSphereDeform, CoefficientsOfEachVariantAtTimeZero)
{
    struct Case {
        int32_t variant;
        WobbleCoefficients c;
    };
    // Variants 1 and 0 have their own coefficients at time 0; any other variant, including
    // negative ones, gets all zeros.
    const Case cases[] = {{1, {1, 8, 5, 32}}, {0, {3, 13, 2, 32}}, {2, {0, 0, 0, 0}}, {-1, {0, 0, 0, 0}}};
    for (const Case& k : cases) {
        const WobbleCoefficients c = wobbleCoefficients(k.variant, 0.0f);
        EXPECT_EQ(c.fx, k.c.fx) << "variant " << k.variant;
        EXPECT_EQ(c.fy, k.c.fy) << "variant " << k.variant;
        EXPECT_EQ(c.fz, k.c.fz) << "variant " << k.variant;
        EXPECT_EQ(c.a, k.c.a) << "variant " << k.variant;
    }
    // Later on the amplitude swings between 2 and 62.
    for (float t = 0.0f; t < 20.0f; t += 0.37f) {
        // That is 32 ± 30, with time samples 0.37 apart up to 20.
        const float a = wobbleCoefficients(1, t).a;
        EXPECT_GE(a, 2.0f);
        EXPECT_LE(a, 62.0f);
    }
}

TEST(WobbleSphereDeform, EachVertexMovesAlongItsNormalByTheProductOfThreeSines)
{
    const float rest[] = {10, 0, 0, 0, 0, 10, 6, 8, 0};
    const float normals[] = {1, 0, 0, 0, 0, 1, 0.6f, 0.8f, 0};
    float out[9];
    const float t = 0.7f;
    // Variant 1 at t = 0.7 has nonzero coefficients, so every vertex really moves.
    const WobbleCoefficients c = wobbleCoefficients(1, t);
    wobbleDeform(rest, normals, out, 3, t, c);
    for (int i = 0; i < 3; ++i) {
        const float* n = normals + 3 * i;
        // The reference is computed in double; the float result is allowed 1e-4 of difference.
        const double w = std::sin(t + c.fx * n[0]) * std::sin(t + c.fy * n[1]) * std::sin(t + c.fz * n[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[3 * i + k], rest[3 * i + k] + c.a * w * n[k], 1e-4) << "vertex " << i;
    }
    // A variant without coefficients keeps the rest shape exactly.
    wobbleDeform(rest, normals, out, 3, t, wobbleCoefficients(5, t));
    // With zero amplitude the output must equal the rest positions bit for bit.
    EXPECT_EQ(std::memcmp(out, rest, sizeof rest), 0);
}

TEST(WobbleSphere, PhaseComesFromTheTickCounterAndTimeFromTheShow)
{
    SceneWindow<WobbleAssets> scene(32, 32);
    ASSERT_TRUE(scene.ready()) << "no window, or data/hisphere.ebr missing from the run folder";
    WobbleAssets& assets = scene.assets;
    assets.draw(showStart + 10, 600000);
    const std::vector<float> first = positionsOf(assets.deformed);
    EXPECT_NE(first, positionsOf(assets.source));
    // Same show time, a machine up one second longer: another phase.
    assets.draw(showStart + 10, 601000);
    EXPECT_NE(positionsOf(assets.deformed), first);
    // Started one second earlier and drawn one second later: the same moment.
    assets.draw(showStart + 1010, 599000);
    EXPECT_EQ(positionsOf(assets.deformed), first);
    // The normals follow the new shape: unit length, not the sphere's.
    const std::vector<float> n = normalsOf(assets.deformed);
    EXPECT_NE(n, normalsOf(assets.source));
    for (size_t i = 0; i < n.size(); i += 3)
        ASSERT_NEAR(std::sqrt(n[i] * n[i] + n[i + 1] * n[i + 1] + n[i + 2] * n[i + 2]), 1.0, 1e-4)
            << "vertex " << i / 3;
}

TEST(WobbleSphere, MovesEveryFrameAtAnyUptime)
{
    SceneWindow<WobbleAssets> scene(32, 32);
    ASSERT_TRUE(scene.ready()) << "no window, or data/hisphere.ebr missing from the run folder";
    WobbleAssets& assets = scene.assets;
    // Ten minutes, and thirty days and ten minutes (past the 24.8 days at
    // which a signed millisecond count turns negative): the same phase in
    // the hour, so the same frames, each moved on from the one before.
    const uint32_t tenMinutes = 600000;
    // 30 × 86400000 + 600000 = 2592600000, which fits in uint32_t but is above INT32_MAX
    // (2147483647). Thirty days is a whole number of hours, so both uptimes land on the same
    // phase.
    const uint32_t thirtyDays = 30u * 86400000u + tenMinutes;
    std::vector<float> previous;
    for (int frame = 0; frame < 8; ++frame) {
        // Frames 17 ms apart, starting 4 s into the scene.
        const int32_t now = showStart + 4000 + 17 * frame;
        assets.draw(now, tenMinutes);
        const std::vector<float> young = positionsOf(assets.deformed);
        assets.draw(now, thirtyDays);
        // The two uptimes must give bit-identical shapes, not merely close ones.
        EXPECT_EQ(positionsOf(assets.deformed), young) << "frame " << frame;
        if (!previous.empty()) {
            EXPECT_NE(young, previous) << "frame " << frame << " did not move";
        }
        previous = young;
    }
}

TEST(WobbleSphere, SourceModelStaysAsLoadedAndNoErrorAccumulates)
{
    SceneWindow<WobbleAssets> scene(32, 32);
    ASSERT_TRUE(scene.ready()) << "no window, or data/hisphere.ebr missing from the run folder";
    WobbleAssets& assets = scene.assets;
    const std::vector<float> restPositions = positionsOf(assets.source);
    const std::vector<float> restNormals = normalsOf(assets.source);
    // An uptime of 3333 fixes the phase, so the same call can be repeated later.
    assets.draw(showStart, 3333);
    const std::vector<float> atFirst = positionsOf(assets.deformed);
    // Two hundred frames with the default uptime, each one reading the source and writing the
    // deformed copy.
    for (int frame = 0; frame < 200; ++frame)
        assets.draw(showStart + 17 * frame);
    EXPECT_EQ(positionsOf(assets.source), restPositions);
    EXPECT_EQ(normalsOf(assets.source), restNormals);
    assets.draw(showStart, 3333);
    // Each frame is rebuilt from the untouched rest pose, so repeating the first call reproduces
    // its shape exactly, with no drift from the frames in between.
    EXPECT_EQ(positionsOf(assets.deformed), atFirst);
}

TEST(WobbleSphere, DrawsTheSphereAndItsOutlineWobbles)
{
    const int size = 64;
    SceneWindow<WobbleAssets> scene(size, size);
    ASSERT_TRUE(scene.ready()) << "no window, or data/hisphere.ebr missing from the run folder";
    WobbleAssets& assets = scene.assets;
    assets.draw(showStart + 500);
    const std::vector<bool> early = coverage(size, size);
    assets.draw(showStart + 2500);
    const std::vector<bool> later = coverage(size, size);
    // At least one twentieth of the pixels, 204 of 4096, must differ from the background.
    EXPECT_GT(countOf(early), size * size / 20);
    EXPECT_GT(countOf(later), size * size / 20);
    // A turning sphere keeps its outline; only the wobble changes it.
    EXPECT_NE(early, later);
    // Texturing and sphere mapping are switched off again.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
}

TEST(WobbleSphere, NothingHappensOnceTheSpanIsOver)
{
    SceneWindow<WobbleAssets> scene(16, 16);
    ASSERT_TRUE(scene.ready()) << "no window, or data/hisphere.ebr missing from the run folder";
    WobbleAssets& assets = scene.assets;
    const std::vector<float> loaded = positionsOf(assets.deformed);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The time is already past the scene, so neither the red screen nor the loaded shape may
    // change.
    assets.draw(showStart + showSpan);
    const auto px = readPixel(8, 8);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(positionsOf(assets.deformed), loaded);
}

TEST(WobbleSphere, ModelsThatCannotBeDeformedAreDrawnAsTheyAre)
{
    SceneWindow<WobbleAssets> scene(16, 16);
    ASSERT_TRUE(scene.ready()) << "no window, or data/hisphere.ebr missing from the run folder";
    WobbleAssets& assets = scene.assets;
    const std::vector<float> loaded = positionsOf(assets.deformed);

    // Source smaller than the deformed mesh: one triangle.
    TempEbrFile small(ebrBytes({oneTriangleMesh()}));
    Model smallSource(small.path.c_str());
    ASSERT_EQ(smallSource.meshCount, 1);
    // A one-triangle source has fewer vertices than the sphere, so the deformed model must keep
    // its loaded positions.
    sceneWobbleSphere(showStart, showStart, showSpan, &assets.deformed, &smallSource, &assets.blue, 1, 600000);
    EXPECT_EQ(positionsOf(assets.deformed), loaded);

    // No mesh on either side.
    Model empty("data/no-such-mesh.ebr");
    ASSERT_EQ(empty.meshCount, 0);
    sceneWobbleSphere(showStart, showStart, showSpan, &assets.deformed, &empty, &assets.blue, 1, 600000);
    EXPECT_EQ(positionsOf(assets.deformed), loaded);
    // With the empty model as the deformed side, no mesh may be created in it.
    sceneWobbleSphere(showStart, showStart, showSpan, &empty, &assets.source, &assets.blue, 1, 600000);
    EXPECT_EQ(empty.meshCount, 0);
}
