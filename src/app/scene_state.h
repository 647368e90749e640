// What the scenes keep from one frame to the next: the star field's
// positions (moved in place in the assets), its step clock lastStarStep,
// the wobble's backgroundLevel, the show's random sequence, and the GL
// state scenes take from the one before (the loading screen leaves
// blending on, the last scene leaves it off). All but the stars are
// process-wide. Taken when a show first starts and put back before it plays
// again, so that every play is the same show. Main thread, GL context
// current.
#pragma once
#include "effects/star_field.h"

#include <array>
#include <cstdint>

struct ShowAssets;

struct SceneState {
    std::array<Star, starCount> stars{};
    uint32_t starStep = 0;
    float background = 0.0f;
    uint32_t random = 0;
    bool blend = false;
    int blendFactors[4] = {0, 0, 0, 0}; // source and destination, of colour then alpha
    int texture = 0;                    // bound to GL_TEXTURE_2D
};

SceneState takeSceneState(const ShowAssets& assets);
void putBackSceneState(const SceneState& state, ShowAssets& assets);
