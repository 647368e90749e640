// What the scenes keep between frames, put back for a show played again.
// (Frames of two plays are compared in test_show_driver; this checks each
// value, also those the show's own music leaves unseen.)
#include "app/scene_state.h"
#include "app/show_assets.h"
#include "effects/show_random.h"
#include "effects/wobble_sphere.h"
#include "gl_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SceneState, PutsBackWhatTheScenesChanged)
{
    GlTestWindow w(16, 16);
    ASSERT_TRUE(w.isReady());
    auto assets = std::make_unique<ShowAssets>();
    initStarField(assets->starsB.data());
    lastStarStep = 1230;
    backgroundLevel = 0.25f;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const SceneState first = takeSceneState(*assets);
    const int nextRandom = showRand(); // what the sequence gives first from there
    const ShowAssets& seen = *assets;
    const std::array<Star, starCount> starsThen = seen.starsB;

    // A play: the stars move and are born again, the background falls, the
    // last scene leaves blending off with another function.
    stepStarField(assets->starsB.data(), 2.0f);
    lastStarStep = 86000;
    backgroundLevel = 0.125f;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_BLEND);
    for (int i = 0; i < 10; ++i)
        showRand();

    putBackSceneState(first, *assets);
    EXPECT_EQ(std::memcmp(seen.starsB.data(), starsThen.data(), sizeof(Star) * starCount), 0);
    EXPECT_EQ(lastStarStep, 1230u);
    EXPECT_EQ(backgroundLevel, 0.25f);
    EXPECT_EQ(showRand(), nextRandom) << "the random sequence goes on from where it stood";
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    lastStarStep = 0;
    backgroundLevel = 0.0f;
}
