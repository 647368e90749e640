#include "effects/bump_env.h"
#include "platform/png_writer.h"
#include "gl_fixture.h"
#include "message_boxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The scene's inputs as the show loads them, from the run folder; the
// shader comes from data/shader.cg there.
struct BumpEnvAssets {
    BumpEnvAssets()
        : slimy("data/slimy.ebr"), blue("data/blue.jpg"), bump("data/bumpmap.jpg", GLWrapper::Texture::Content::slopes)
    {
        MessageBoxRecorder shown;
        programs = setupShaders();
        boxes = static_cast<int>(shown.boxes.size());
    }
    bool ready() const { return slimy.meshCount > 0 && blue.loaded && bump.loaded && boxes == 0; }
    void draw(uint32_t showTime, GLWrapper::Texture* env = nullptr, GLWrapper::Texture* bumps = nullptr)
    {
        sceneBumpEnv(showTime, &slimy, env ? env : &blue, bumps ? bumps : &bump, &programs.psProgram,
                     &programs.vsProgram);
    }
    Model slimy;
    GLWrapper::Texture blue;
    GLWrapper::Texture bump;
    ShaderPrograms programs;
    int boxes = 0;
};

std::array<float, 16> matrix(GLenum which)
{
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

// The eye-space direction that model direction (x, y, z) takes.
std::array<float, 3> direction(const std::array<float, 16>& m, float x, float y, float z)
{
    return {m[0] * x + m[4] * y + m[8] * z, m[1] * x + m[5] * y + m[9] * z, m[2] * x + m[6] * y + m[10] * z};
}

void expectNear(const std::array<float, 16>& a, const std::array<float, 16>& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

} // namespace

TEST(BumpEnv, LeavesNoProgramAndNoTextureUnitBehind)
{
    const int size = 64;
    SceneWindow<BumpEnvAssets> scene(size, size);
    ASSERT_TRUE(scene.ready()) << "no window, or scene assets or data/shader.cg missing from the run folder";
    BumpEnvAssets& assets = scene.assets;

    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    std::vector<GLuint> markers;
    for (GLint u = 0; u < units; ++u) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
        markers.push_back(solidTexture(9, 9, 9));
    }
    glActiveTexture(GL_TEXTURE0);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); // as the main loop does
    assets.draw(60000);
    // The mesh was drawn.
    const std::vector<uint8_t> frame = readPixels(size, size);
    int lit = 0;
    for (size_t i = 0; i < frame.size(); i += 4)
        lit += frame[i] + frame[i + 1] + frame[i + 2] > 0;
    EXPECT_GT(lit, size * size / 100);

    GLint program = -1, active = 0, mode = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(mode, GL_MODELVIEW);
    for (GLint u = 0; u < units; ++u) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unit " << u;
        EXPECT_EQ(static_cast<GLuint>(bound), markers[static_cast<size_t>(u)]) << "unit " << u;
    }
    glActiveTexture(GL_TEXTURE0);

    // Fixed-function drawing works again: a flat green rectangle is green.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glColor3f(0.0f, 1.0f, 0.0f);
    glRectf(-1.0f, -1.0f, 1.0f, 1.0f);
    const auto px = readPixel(size / 2, size / 2);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[2], 0);
}

TEST(BumpEnv, CameraAndSpinOfAThirdOfADegreePerMillisecond)
{
    SceneWindow<BumpEnvAssets> scene(16, 16);
    ASSERT_TRUE(scene.ready()) << "no window, or scene assets or data/shader.cg missing from the run folder";
    BumpEnvAssets& assets = scene.assets;

    assets.draw(0);
    const auto unrotated = matrix(GL_MODELVIEW_MATRIX);
    // Aspect 1.333 exactly as a float, not 4/3.
    const double cot = 1.0 / std::tan(22.5 * M_PI / 180.0);
    EXPECT_NEAR(matrix(GL_PROJECTION_MATRIX)[0], cot / 1.3329999446868896, 2e-6);
    EXPECT_NEAR(matrix(GL_PROJECTION_MATRIX)[5], cot, 2e-6);
    // The mesh origin sits 555 units in front of the eye.
    EXPECT_NEAR(unrotated[14], -555.0f, 1e-3);

    assets.draw(54000); // 18,000 degrees: whole turns
    expectNear(matrix(GL_MODELVIEW_MATRIX), unrotated, 1e-3f);
    assets.draw(270); // a quarter turn about y takes +x where -z was
    const auto quarter = matrix(GL_MODELVIEW_MATRIX);
    const auto turned = direction(quarter, 1, 0, 0);
    const auto expected = direction(unrotated, 0, 0, -1);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(turned[k], expected[k], 1e-5) << "component " << k;
    assets.draw(270 + 1080);
    expectNear(matrix(GL_MODELVIEW_MATRIX), quarter, 1e-3f);
}

TEST(BumpEnv, SurfaceShowsTheEnvironmentThroughTheBumps)
{
    const int size = 256;
    SceneWindow<BumpEnvAssets> scene(size, size);
    ASSERT_TRUE(scene.ready()) << "no window, or scene assets or data/shader.cg missing from the run folder";
    BumpEnvAssets& assets = scene.assets;
    GLWrapper::Texture red("data/no-such-picture.jpg");
    red.textureId = solidTexture(255, 0, 0);
    GLWrapper::Texture flat("data/no-such-picture.jpg");
    flat.textureId = solidTexture(0, 0, 0); // no slope anywhere

    auto frame = [&](GLWrapper::Texture* env, GLWrapper::Texture* bumps) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        assets.draw(60000, env, bumps);
        return readPixels(size, size);
    };

    // A red world reflects red, whatever the bumps.
    const std::vector<uint8_t> redWorld = frame(&red, nullptr);
    int lit = 0;
    for (size_t i = 0; i < redWorld.size(); i += 4) {
        if (redWorld[i] + redWorld[i + 1] + redWorld[i + 2] == 0)
            continue;
        ++lit;
        EXPECT_GT(redWorld[i], 100) << "pixel " << i / 4;
        EXPECT_LT(redWorld[i + 1], 8) << "pixel " << i / 4;
    }
    EXPECT_GT(lit, size * size / 50);

    // The bump picture changes what is reflected, a flat one does not bend it.
    const std::vector<uint8_t> bumped = frame(nullptr, nullptr);
    const std::vector<uint8_t> smooth = frame(nullptr, &flat);
    int differing = 0;
    for (size_t i = 0; i < bumped.size(); i += 4)
        if (std::abs(bumped[i] - smooth[i]) + std::abs(bumped[i + 1] - smooth[i + 1]) +
                std::abs(bumped[i + 2] - smooth[i + 2]) >
            24)
            ++differing;
    EXPECT_GT(differing, lit / 10);
}

// Earlier scenes leave blending on; the shader keeps the colour's alpha, so
// with an opaque colour the mesh must replace what it covers exactly as with
// blending off, and with a translucent one still blend.
TEST(BumpEnv, OpaqueMeshReplacesWhatItCoversWithBlendingLeftOn)
{
    const int size = 256;
    SceneWindow<BumpEnvAssets> scene(size, size);
    ASSERT_TRUE(scene.ready()) << "no window, or scene assets or data/shader.cg missing from the run folder";
    BumpEnvAssets& assets = scene.assets;
    const std::vector<uint8_t> backdrop = noisePattern(size, size);
    auto frame = [&](bool blending, float alpha) {
        putPixels(0, 0, size, size, backdrop.data());
        glClear(GL_DEPTH_BUFFER_BIT);
        glColor4f(1, 1, 1, alpha);
        if (blending)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        assets.draw(60000);
        EXPECT_EQ(glIsEnabled(GL_BLEND), blending ? GL_TRUE : GL_FALSE);
        return readPixels(size, size);
    };
    const std::vector<uint8_t> unblended = frame(false, 1.0f);
    EXPECT_GT(differingPixels(unblended, backdrop), size * size / 20); // the mesh is there
    EXPECT_EQ(differingBytes(frame(true, 1.0f), unblended), 0u);
    EXPECT_GT(differingPixels(frame(true, 0.5f), frame(false, 0.5f)), size * size / 20);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}

namespace {

// A smooth height picture, 512 x 512 like the show's, saved in `folder`.
std::string hillsPicture(const std::filesystem::path& folder)
{
    const int size = 512;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double h = 128 + 100 * std::sin(2 * M_PI * x / 64.0) * std::cos(2 * M_PI * y / 32.0);
            std::fill_n(rgba.begin() + (static_cast<long>(y) * size + x) * 4, 3, static_cast<uint8_t>(std::lround(h)));
        }
    const std::string path = (folder / ("q9-hills-" + std::to_string(getpid()) + ".png")).string();
    return platform::writePngBottomUp(path, size, size, rgba.data()) ? path : std::string();
}

// The show's shader with its one slope read replaced by four height reads,
// as a bump shader reads a height picture.
std::string heightReadingShader()
{
    std::ifstream in("data/shader.cg");
    std::stringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    const std::string slopeRead = "    vec4 slope = texture2D(bumpmap, surfaceCoord);\n"
                                  "    float du = (slope.r - slope.g) / (2.0 * bumpTexel);\n"
                                  "    float dv = (slope.b + slope.a - 1.0) / (2.0 * bumpTexel);\n";
    const size_t at = source.find(slopeRead);
    if (at == std::string::npos)
        return {};
    source.replace(
        at, slopeRead.size(),
        "    vec2 s = vec2(bumpTexel, 0.0);\n"
        "    vec2 t = vec2(0.0, bumpTexel);\n"
        "    float du = (texture2D(bumpmap, surfaceCoord + s).r - texture2D(bumpmap, surfaceCoord - s).r) /\n"
        "               (2.0 * bumpTexel);\n"
        "    float dv = (texture2D(bumpmap, surfaceCoord + t).r - texture2D(bumpmap, surfaceCoord - t).r) /\n"
        "               (2.0 * bumpTexel);\n");
    return source;
}

// setupShaders on `source`, read from a scratch folder.
ShaderPrograms programsFrom(const std::string& source)
{
    char pattern[] = "/tmp/q9_bump_XXXXXX";
    if (!mkdtemp(pattern))
        return {};
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directory(folder / "data");
    std::ofstream(folder / "data" / "shader.cg", std::ios::binary) << source;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    ShaderPrograms programs = setupShaders();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    return programs;
}

} // namespace

// The slopes bend the mirror as the four heights around each point would,
// within the heights' own rounding; a slope read the wrong way round or
// along the wrong axis tilts the bumps visibly.
TEST(BumpEnv, SlopesBendTheMirrorAsTheHeightsDo)
{
    const int size = 1024; // the mesh large enough that the hills are not averaged away
    SceneWindow<BumpEnvAssets> scene(size, size);
    ASSERT_TRUE(scene.ready()) << "no window, or scene assets or data/shader.cg missing from the run folder";
    BumpEnvAssets& assets = scene.assets;
    const std::string heightSource = heightReadingShader();
    ASSERT_FALSE(heightSource.empty()) << "data/shader.cg no longer reads one slope texel as expected";
    ShaderPrograms heightPrograms = programsFrom(heightSource);
    ASSERT_NE(heightPrograms.psProgram, nullptr);
    ASSERT_FALSE(takeShaderError());

    const std::string hills = hillsPicture(std::filesystem::temp_directory_path());
    ASSERT_FALSE(hills.empty());
    GLWrapper::Texture heights(hills.c_str());
    GLWrapper::Texture slopes(hills.c_str(), GLWrapper::Texture::Content::slopes);
    std::filesystem::remove(hills);
    auto frame = [&](ShaderPrograms& programs, GLWrapper::Texture& bump) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        sceneBumpEnv(60000, &assets.slimy, &assets.blue, &bump, &programs.psProgram, &programs.vsProgram);
        return readPixels(size, size);
    };
    const std::vector<uint8_t> byHeights = frame(heightPrograms, heights);
    const std::vector<uint8_t> bySlopes = frame(assets.programs, slopes);
    GLWrapper::Texture flat("data/no-such-picture.jpg");
    flat.textureId = solidTexture(0, 0, 0);
    const std::vector<uint8_t> unbent = frame(assets.programs, flat);

    // Mean difference per channel over the mesh.
    auto meanDifference = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        double sum = 0;
        int lit = 0;
        for (size_t i = 0; i < a.size(); i += 4) {
            if (byHeights[i] + byHeights[i + 1] + byHeights[i + 2] == 0)
                continue;
            ++lit;
            for (size_t k = 0; k < 3; ++k)
                sum += std::abs(a[i + k] - b[i + k]);
        }
        return lit > size * size / 50 ? sum / (3.0 * lit) : -1.0;
    };
    const double bent = meanDifference(byHeights, unbent);
    const double apart = meanDifference(byHeights, bySlopes);
    EXPECT_GT(bent, 6.0) << "the hills must bend the mirror visibly for this check to mean anything";
    // Seen: 7.3 apart against 35.7 bent; a slope read with the wrong sign
    // or along the wrong axis was 19 to 29 apart.
    EXPECT_LT(apart, bent / 3) << "slopes " << apart << " apart from heights; hills bend by " << bent;
}
