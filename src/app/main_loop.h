#pragma once
#include <cstdint>

class GLWindow;
class ShowTimer;
struct ShowAssets;
namespace platform {
class ShowClock;
}

enum class LoopEnd { showEnded, escape, quitRequest };

// One pass per frame, show time from `timer` (the scenes that wobble with
// the machine read the clock's raw ticks), until the show ends (the frame at
// its end is not presented), Escape is pressed, or the window asks to quit.
// Says which.
LoopEnd runMainLoop(GLWindow& window, ShowAssets& assets, const platform::ShowClock& clock, ShowTimer& timer);
