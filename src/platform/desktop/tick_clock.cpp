/*
 * Desktop clocks read from CLOCK_MONOTONIC, plus a show-clock sleep that advances virtual time
 * instead of waiting.
 */
#include "platform/tick_clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

uint32_t getTickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // Truncated to 32 bits, so it wraps after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(ms);
}

int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t monotonicStepNs()
{
    timespec res{};
    clock_getres(CLOCK_MONOTONIC, &res);
    // At least 1 even when the reported resolution is zero.
    return std::max<int64_t>(1, static_cast<int64_t>(res.tv_sec) * 1'000'000'000 + res.tv_nsec);
}

void ShowClock::sleep(uint32_t ms)
{
    // A virtual clock jumps ahead at once without sleeping.
    if (isVirtual) {
        virtualNow += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace platform
