// The show time of each frame.
#pragma once
#include "platform/heard_clock.h"

#include <cstdint>

namespace platform {
class ShowClock;
}

// The one place that knows when the show started. Offline, show time is
// the clock's ticks since then, as ever, and the music is told how far it
// has played (musicPlayedFor). Live, it is the music heard at the moment the
// frame is seen (see musicHeardNs); without music it runs on the clock from
// the start.
class ShowTimer {
public:
    // The show is at `startMs` now; `clock` must outlive the timer.
    ShowTimer(const platform::ShowClock& clock, uint32_t startMs);

    // Milliseconds of show time for a frame seen at `momentNs`
    // (platform::monotonicNs's clock); offline the moment is not read.
    uint32_t showTime(int64_t momentNs);

private:
    const platform::ShowClock& clock;
    uint32_t musicFromMs; // the show time the music started at
    uint32_t showStart;   // the tick at show time 0
    platform::HeardClock withoutMusic;
};
