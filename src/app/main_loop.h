#pragma once
#include <cstdint>

class GLWindow;
struct ShowAssets;
namespace platform {
class ShowClock;
}

enum class LoopEnd { showEnded, escape, quitRequest };

// One pass per frame, show time = clock ticks - showStart, until the show
// ends (the frame at its end is not presented), Escape is pressed, or the
// window asks to quit. Says which.
LoopEnd runMainLoop(GLWindow& window, ShowAssets& assets, const platform::ShowClock& clock, uint32_t showStart);
