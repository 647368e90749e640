// The glowing-model scene against a plain drawing of the same model: with
// no glow the composite must be that frame exactly, over the whole window;
// with glow it may only add light, and mostly around the model.
#include "effects/glow_model.h"

#include "app/schedule.h"
#include "app/show_assets.h"

#include "effects/screen_quads.h"
#include "gfx/model.h"
#include "gfx/render_target.h"
#include "gfx/texture.h"
#include "gl_fixture.h"
#include "glow_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cstdlib>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The scene in a window of its own: assets and targets once the window has
// a context.
struct GlowScene {
    GlowScene(int w, int h) : window(w, h), width(w), height(h)
    {
        if (!window.isReady())
            return;
        assets.emplace();
        targets.emplace(w, h);
    }
    bool ready() const { return window.isReady() && assets->ready(); }

    void clearFrame() { startGlowFrame(width, height, 0, 0, 0, 0); }

    // The model as the scene's camera sees it, drawn straight into the
    // window with no render target involved.
    std::vector<uint8_t> plainFrame(float angleDegrees)
    {
        clearFrame();
        glMatrixMode(GL_PROJECTION);
        gluPerspective(65.0, static_cast<double>(1.333f), 1.0, 1900.0);
        glMatrixMode(GL_MODELVIEW);
        gluLookAt(10, 10, 100, 0, 0, 0, 0, 1, 0);
        glRotatef(angleDegrees, 0, 0, 1);
        enableSphereMap();
        assets->door.enable();
        assets->model.draw();
        assets->door.disable();
        disableSphereMap();
        return readPixels(width, height);
    }

    std::vector<uint8_t> sceneFrame(int32_t showTime, float strength)
    {
        clearFrame();
        sceneGlowModel(showTime, &assets->model, &assets->door, &targets->frame, &targets->glow, strength);
        return readPixels(width, height);
    }

    GlTestWindow window;
    int width, height;
    std::optional<GlowAssets> assets;
    std::optional<GlowTargets> targets;
};

int litPixels(const std::vector<uint8_t>& px)
{
    int count = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
        if (px[i] + px[i + 1] + px[i + 2] > 0)
            ++count;
    return count;
}

struct NoGlowCase {
    int width, height;
    int32_t showTime;
    float angle;         // the spin expected at that time, folded into one turn
    double maxDiffering; // share of pixels; folding 5600 to 200 degrees moves a few edges
};

void PrintTo(const NoGlowCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height << " at " << c.showTime << " ms";
}

class GlowModelNoGlow : public testing::TestWithParam<NoGlowCase> {};

// Strength 0 adds black, so what is left is the frame drawn back: it must
// match a plain drawing pixel for pixel, corners included, at any window
// size, and the spin must be 70 degrees per second.
TEST_P(GlowModelNoGlow, CompositeIsThePlainFrameOverTheWholeWindow)
{
    const NoGlowCase c = GetParam();
    GlowScene s(c.width, c.height);
    ASSERT_TRUE(s.ready());
    const std::vector<uint8_t> plain = s.plainFrame(c.angle);
    // The model covers a good part of the window, so a mismatch cannot hide.
    ASSERT_GT(litPixels(plain), c.width * c.height / 20);
    const std::vector<uint8_t> composite = s.sceneFrame(c.showTime, 0.0f);
    EXPECT_LE(differingPixels(composite, plain), static_cast<int>(c.maxDiffering * c.width * c.height));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Table, GlowModelNoGlow,
                         testing::Values(NoGlowCase{800, 600, 0, 0.0f, 0.0}, NoGlowCase{800, 600, 1000, 70.0f, 0.0},
                                         NoGlowCase{800, 600, 80000, 200.0f, 0.001},
                                         NoGlowCase{1920, 1080, 0, 0.0f, 0.0},
                                         NoGlowCase{1920, 1080, 85500, 225.0f, 0.001}));

// Strength 1: the glow layer (the blurred glow target magnified over the
// window) is about as bright in total as the frame it came from, reaches
// past the model's outline, and is what the composite adds to the frame.
TEST(GlowModelGlow, AddsASoftHaloAsBrightAsTheFrame)
{
    GlowScene s(800, 600);
    ASSERT_TRUE(s.ready());
    const std::vector<uint8_t> plain = s.plainFrame(200.0f);
    const std::vector<uint8_t> composite = s.sceneFrame(80000, 1.0f);
    s.clearFrame();
    s.targets->glow.drawFullScreen();
    const std::vector<uint8_t> glowLayer = readPixels(800, 600);

    double frameLight = 0, glowLight = 0;
    int halo = 0, notTheSum = 0;
    for (size_t i = 0; i + 3 < plain.size(); i += 4) {
        int plainSum = 0, glowSum = 0;
        bool sumMatches = true;
        for (size_t ch = 0; ch < 3; ++ch) {
            plainSum += plain[i + ch];
            glowSum += glowLayer[i + ch];
            const int expected = std::min(255, plain[i + ch] + glowLayer[i + ch]);
            sumMatches = sumMatches && std::abs(composite[i + ch] - expected) <= 1;
        }
        frameLight += plainSum;
        glowLight += glowSum;
        if (plainSum == 0 && glowSum >= 6)
            ++halo;
        if (!sumMatches)
            ++notTheSum;
    }
    // Edges that differ between 5600 and 200 degrees aside, composite =
    // frame + glow, saturated.
    EXPECT_LE(notTheSum, 800 * 600 / 1000);
    EXPECT_GT(halo, 2000);
    const double ratio = glowLight / frameLight;
    EXPECT_GT(ratio, 0.9);
    EXPECT_LT(ratio, 1.05);
}

TEST(GlowModelState, LeavesTheFiltersStateAndTheWholeWindow)
{
    GlowScene s(800, 600);
    ASSERT_TRUE(s.ready());
    glEnable(GL_BLEND); // as the loading screen leaves it
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    s.sceneFrame(81234, 1.0f);
    std::array<GLint, 4> vp{};
    glGetIntegerv(GL_VIEWPORT, vp.data());
    EXPECT_EQ(vp, (std::array<GLint, 4>{0, 0, 800, 600}));
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    GLint src = 0, dst = 0, bound = 0, mode = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_GEN_S), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_GEN_T), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), s.targets->frame.texture);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat colour[4], clear[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ((std::array<GLfloat, 4>{colour[0], colour[1], colour[2], colour[3]}),
              (std::array<GLfloat, 4>{1, 1, 1, 1}));
    EXPECT_EQ((std::array<GLfloat, 4>{clear[0], clear[1], clear[2], clear[3]}), (std::array<GLfloat, 4>{0, 0, 0, 1}));
    // The scene's camera stays loaded: the eye 10, 10, 100 from the origin.
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_NEAR(modelview[14], -std::sqrt(10.0 * 10 + 10 * 10 + 100 * 100), 1e-3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The glow scene's shortcuts taken for speed must give the very pixels of
// its steps done one by one.
// Every step of the glow scene as listed: the whole frame drawn back, the
// blur's clears over the whole window, the closing capture.
void plainGlowModel(int32_t showTime, Model* model, GLWrapper::Texture* environment, RenderTarget* frame,
                    RenderTarget* glow, float strength)
{
    frame->begin();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(65.0, static_cast<double>(1.333f), 1.0, 1900.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(10.0, 10.0, 100.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    const float seconds = static_cast<float>(showTime / 1000.0);
    glRotatef(seconds * 70.0f, 0.0f, 0.0f, 1.0f);
    enableSphereMap();
    environment->enable();
    model->draw();
    environment->disable();
    disableSphereMap();
    frame->capture();
    frame->copyTo(*glow);
    glow->blur(3, 1, 1.0f, strength);
    frame->drawFullScreen();
    glow->drawAdditive(1.0f, 1.0f, 1.0f, 1.0f);
    frame->capture();
}

struct GlowCase {
    int width, height;
    int32_t frameSideLimit; // 0: the frame target at window size; else clamped and stretched
    float strength;
    GlowBackdrop backdrop;
    bool offScreen = false; // the glow target drawn off screen, as the show makes it
};

void PrintTo(const GlowCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height << " limit " << c.frameSideLimit << " strength " << c.strength
        << (c.backdrop == GlowBackdrop::clearedBlack ? " on black" : " on any")
        << (c.offScreen ? ", glow off screen" : "");
}

class FastPathGlow : public testing::TestWithParam<GlowCase> {};

// Frames in a row, as the show draws them, each on its own pair of
// targets: the second frame also shows that the skipped closing capture
// was never read, the third (the model turned to a smaller outline) that
// what an earlier frame drew outside this one's outline is gone from the
// copy.
TEST_P(FastPathGlow, SceneGivesThePixelsOfItsPlainSteps)
{
    const GlowCase c = GetParam();
    GlTestWindow window(c.width, c.height);
    ASSERT_TRUE(window.isReady());
    GlowAssets assets;
    ASSERT_TRUE(assets.ready());

    GlowTargets fast(c.width, c.height, c.frameSideLimit);
    GlowTargets plain(c.width, c.height, c.frameSideLimit);
    if (c.frameSideLimit > 0) {
        ASSERT_LT(fast.frame.width, c.width); // the stretched path is the one under test
    }
    if (c.offScreen) {
        ASSERT_TRUE(fast.glow.drawOffScreen());
    }

    const auto startFrame = [&] {
        // Not black unless the scene is told so, so that the blur and the
        // glow carry the background too.
        if (c.backdrop == GlowBackdrop::clearedBlack)
            startGlowFrame(c.width, c.height, 0, 0, 0, 0);
        else
            startGlowFrame(c.width, c.height, 0.1f, 0.2f, 0.3f, 1.0f);
        glEnable(GL_BLEND); // as the loading screen leaves it
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    };

    GLint scissorBefore[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, scissorBefore);
    for (const int32_t showTime : {81234, 81500, 83571}) {
        startFrame();
        plainGlowModel(showTime, &assets.model, &assets.door, &plain.frame, &plain.glow, c.strength);
        const std::vector<uint8_t> expected = readPixels(c.width, c.height);

        startFrame();
        sceneGlowModel(showTime, &assets.model, &assets.door, &fast.frame, &fast.glow, c.strength, c.backdrop);
        const std::vector<uint8_t> got = readPixels(c.width, c.height);
        EXPECT_EQ(differingBytes(got, expected), 0u) << "at " << showTime << " ms";

        // What the closing capture leaves behind, and no scissor.
        std::array<GLint, 4> viewport{};
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, c.width, c.height}));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), fast.frame.texture);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
        std::array<GLint, 4> scissor{};
        glGetIntegerv(GL_SCISSOR_BOX, scissor.data());
        EXPECT_EQ(scissor,
                  (std::array<GLint, 4>{scissorBefore[0], scissorBefore[1], scissorBefore[2], scissorBefore[3]}));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FastPathGlow,
    testing::Values(GlowCase{800, 600, 0, 1.0f, GlowBackdrop::any}, GlowCase{1280, 720, 0, 1.0f, GlowBackdrop::any},
                    GlowCase{1920, 1080, 0, 1.0f, GlowBackdrop::any}, GlowCase{333, 217, 0, 0.5f, GlowBackdrop::any},
                    GlowCase{100, 90, 0, 1.0f, GlowBackdrop::any}, GlowCase{800, 600, 256, 1.0f, GlowBackdrop::any},
                    GlowCase{1920, 1080, 0, 1.0f, GlowBackdrop::clearedBlack},
                    GlowCase{333, 217, 0, 0.5f, GlowBackdrop::clearedBlack},
                    GlowCase{100, 90, 0, 1.0f, GlowBackdrop::clearedBlack},
                    GlowCase{800, 600, 256, 1.0f, GlowBackdrop::clearedBlack},
                    GlowCase{1920, 1080, 0, 1.0f, GlowBackdrop::clearedBlack, true},
                    GlowCase{333, 217, 0, 0.5f, GlowBackdrop::clearedBlack, true},
                    GlowCase{1280, 720, 0, 1.0f, GlowBackdrop::any, true},
                    GlowCase{800, 600, 256, 1.0f, GlowBackdrop::any, true}));

class FastPathGlowUnderBars : public testing::TestWithParam<std::pair<int, int>> {};

// The show lays the bars over the glow scene's top and bottom rows and
// tells the scene to leave them unfinished: what is seen must still be the
// plain scene with the bars over it, at sizes where the bars' edges fall on
// rows and between them, from the segment's first frame to its last.
TEST_P(FastPathGlowUnderBars, ShowsThePlainFrameWithTheBarsOverIt)
{
    const auto [width, height] = GetParam();
    GlTestWindow window(width, height);
    ASSERT_TRUE(window.isReady());
    ShowAssets show; // what the last segment draws with, as loading makes it
    show.rarkube = std::make_unique<Model>("data/rarkube.ebr");
    show.door.emplace("data/door.jpg");
    show.bottom.emplace("data/bottom.png");
    show.frameTarget = std::make_unique<RenderTarget>(width, height, width, height);
    show.glowTarget = std::make_unique<RenderTarget>(128, 128, width, height);
    show.glowTarget->drawOffScreen(); // where it fills its texture
    ASSERT_GT(show.rarkube->meshCount, 0);
    ASSERT_TRUE(show.door->loaded && show.bottom->loaded);
    GlowTargets plain(width, height);

    for (const uint32_t t : {80000u, 81234u, 82650u, 83571u, 85999u}) {
        ASSERT_EQ(segmentAt(t), segmentCount());
        ASSERT_TRUE(segmentHasBars(segmentAt(t)));
        startGlowFrame(width, height, 0, 0, 0, 0); // as the main loop starts every frame
        plainGlowModel(static_cast<int32_t>(t), show.rarkube.get(), &*show.door, &plain.frame, &plain.glow, 1.0f);
        drawBarOverlay(show);
        const std::vector<uint8_t> expected = readPixels(width, height);

        startGlowFrame(width, height, 0, 0, 0, 0);
        ASSERT_TRUE(drawShowFrame(t, t, show));
        EXPECT_EQ(differingBytes(readPixels(width, height), expected), 0u) << "at " << t << " ms";
    }
    // After the first frame the bars came from their copy, except where
    // their edges run through pixel centres (a height of 8n + 4).
    EXPECT_EQ(show.barCopy.holds(width, height), height % 8 != 4);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FastPathGlowUnderBars,
                         testing::Values(std::pair{1920, 1080}, std::pair{320, 180}, std::pair{333, 217},
                                         std::pair{100, 90}));

} // namespace
