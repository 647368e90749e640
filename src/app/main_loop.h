#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

class GLWindow;
class ShowTimer;
struct ShowAssets;
namespace platform {
class ShowClock;
}

enum class LoopEnd { showEnded, escape, quitRequest, shaderError };

// The show's frames, one per step: show time from `timer` (the scenes that
// wobble with the machine read the clock's raw ticks). All four must
// outlive it.
class ShowFrames {
public:
    ShowFrames(GLWindow& window, ShowAssets& assets, const platform::ShowClock& clock, ShowTimer& timer);

    // Draws and presents one frame; says why the show is over instead when
    // it has ended (the frame at its end is not presented), Escape was
    // pressed, the window asked to quit, or a shader failed while drawing
    // (that frame is not presented).
    std::optional<LoopEnd> step();

private:
    GLWindow& window;
    ShowAssets& assets;
    const platform::ShowClock& clock;
    ShowTimer& timer;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log;
    int16_t escape = 0;
};

// Steps until the show is over; says why.
LoopEnd runMainLoop(GLWindow& window, ShowAssets& assets, const platform::ShowClock& clock, ShowTimer& timer);
