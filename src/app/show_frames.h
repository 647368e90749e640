#pragma once
#include "platform/frame_log.h"

#include <cstdint>
#include <optional>

class GLWindow;
class ShowTimer;
struct ShowAssets;
namespace platform {
class ShowClock;
}

enum class LoopEnd { showEnded, escape, quitRequest, shaderError };

// What every show frame starts from: identity matrices with the model-view
// one current, colour and depth cleared to black, white as the colour.
void beginShowFrame();

// The show's frames, one per step: show time from `timer` (the scenes that
// wobble with the machine read the clock's raw ticks). All four must
// outlive it.
class ShowFrames {
public:
    ShowFrames(GLWindow& window, ShowAssets& assets, const platform::ShowClock& clock, ShowTimer& timer);

    // Draws and presents one frame for the moment it will be seen,
    // `seenNs` (platform::monotonicNs's clock) when the host knows it (a
    // browser's animation frame), otherwise now; says why the show is over
    // instead when it has ended (the frame at its end is not presented),
    // Escape was pressed, the window asked to quit, or a shader failed
    // while drawing (that frame is not presented).
    std::optional<LoopEnd> step(std::optional<int64_t> seenNs = std::nullopt);
    // The show time of the frame the last step drew.
    uint32_t lastShowTime() const { return shownAt; }

private:
    GLWindow& window;
    ShowAssets& assets;
    const platform::ShowClock& clock;
    ShowTimer& timer;
    platform::FrameLog log;
    int16_t escape = 0;
    uint32_t shownAt = 0;
};
