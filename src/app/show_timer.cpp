/*
 * Turns clock ticks offline, or the music heard live, into each frame's show time.
 */
#include "app/show_timer.h"

#include "audio/music.h"
#include "platform/tick_clock.h"

// showStart is the tick at show time 0: starting at 5000 ms on tick 12000 gives 7000.
ShowTimer::ShowTimer(const platform::ShowClock& showClock, uint32_t startMs)
    : clock(showClock), musicFromMs(startMs), showStart(showClock.ticks() - startMs),
      withoutMusic(static_cast<int64_t>(startMs) * 1'000'000, platform::monotonicNs())
{
}

uint32_t ShowTimer::showTime(int64_t momentNs)
{
    if (clock.virtualTime()) {
        const uint32_t ms = clock.ticks() - showStart;
        musicPlayedFor(ms - musicFromMs);
        return ms;
    }
    const std::optional<int64_t> heard = musicHeardNs(momentNs);
    return static_cast<uint32_t>((heard ? *heard : withoutMusic.position(momentNs, {})) / 1'000'000);
}
