/*
 * Puts frame k at k*1000/fps ms, truncated (at 60 fps: 0, 16, 33, 50), and counts the frames that
 * start before the end.
 */
#include "capture/offline_frames.h"

uint32_t offlineFrameTime(int frameIndex, int fps)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(frameIndex) * 1000u / static_cast<uint64_t>(fps));
}

int offlineFrameCount(uint32_t startMs, uint32_t endMs, int fps)
{
    int k = 0;
    while (startMs + offlineFrameTime(k, fps) < endMs)
        ++k;
    return k;
}
