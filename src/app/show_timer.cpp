#include "app/show_timer.h"

#include "audio/music.h"
#include "platform/tick_clock.h"

ShowTimer::ShowTimer(const platform::ShowClock& showClock, uint32_t startMs)
    : clock(showClock), showStart(showClock.ticks() - startMs),
      heard(static_cast<int64_t>(startMs) * 1'000'000, platform::monotonicNs())
{
}

uint32_t ShowTimer::showTime()
{
    if (clock.virtualTime())
        return clock.ticks() - showStart;
    return static_cast<uint32_t>(heard.position(platform::monotonicNs(), musicOutputReport()) / 1'000'000);
}
