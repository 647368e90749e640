// The frames of an offline run: one every 1000/fps ms of show time.
#pragma once
#include <cstdint>

// Milliseconds of show time at which offline frame k is drawn.
uint32_t offlineFrameTime(int frameIndex, int fps);
// How many offline frames a show from `startMs` to `endMs` draws.
int offlineFrameCount(uint32_t startMs, uint32_t endMs, int fps);
