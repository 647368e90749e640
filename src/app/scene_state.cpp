/*
 * Copies the star positions, the star step clock, the wobble's background level, the random state
 * and four pieces of GL state into a SceneState, and writes them all back. The two functions are
 * meant to be called as a pair around drawing that must leave no trace.
 */
#include "app/scene_state.h"

#include "app/show_assets.h"
#include "effects/show_random.h"
#include "effects/wobble_sphere.h"
#include "platform/gl.h"

SceneState takeSceneState(const ShowAssets& assets)
{
    // The brace order matches the field order of SceneState: stars, starStep, background, random.
    SceneState state{assets.starsB, lastStarStep, backgroundLevel, showRandState()};
    state.blend = glIsEnabled(GL_BLEND);
    // Slots 0 to 3 hold source and destination of RGB, then of alpha. This is the same order
    // glBlendFuncSeparate takes them in when they are put back.
    glGetIntegerv(GL_BLEND_SRC_RGB, &state.blendFactors[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &state.blendFactors[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &state.blendFactors[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &state.blendFactors[3]);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.texture);
    return state;
}

void putBackSceneState(const SceneState& state, ShowAssets& assets)
{
    assets.starsB = state.stars;
    lastStarStep = state.starStep;
    backgroundLevel = state.background;
    setShowRandState(state.random);
    if (state.blend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    const int* f = state.blendFactors;
    glBlendFuncSeparate(static_cast<GLenum>(f[0]), static_cast<GLenum>(f[1]), static_cast<GLenum>(f[2]),
                        static_cast<GLenum>(f[3]));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(state.texture));
}
