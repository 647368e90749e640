/*
 * Draws the first frame of each segment between taking and restoring the SceneState.
 */
#include "app/scene_warm_up.h"

#include "app/scene_state.h"
#include "app/schedule.h"
#include "app/show_frames.h"

void warmUpScenes(ShowAssets& assets, uint32_t tickCount)
{
    // Taken before any drawing, since drawing moves the stars and advances the random sequence.
    const SceneState before = takeSceneState(assets);
    for (int segment = 1; segment <= segmentCount(); ++segment) {
        beginShowFrame();
        drawShowFrame(segmentStart(segment), tickCount, assets);
    }
    putBackSceneState(before, assets);
}
