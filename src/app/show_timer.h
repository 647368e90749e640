// The show time of each frame.
#pragma once
#include "audio/heard_clock.h"

#include <cstdint>

namespace platform {
class ShowClock;
}

// Offline, show time is the clock's ticks since the show started, as ever.
// Live, it is the music as heard (see audio::HeardClock), which falls back
// on the clock when there is no sound to follow.
class ShowTimer {
public:
    // The show is at `startMs` now; `clock` must outlive the timer.
    ShowTimer(const platform::ShowClock& clock, uint32_t startMs);

    // Milliseconds of show time for a frame drawn now.
    uint32_t showTime();

private:
    const platform::ShowClock& clock;
    uint32_t showStart; // the tick at show time 0
    audio::HeardClock heard;
};
