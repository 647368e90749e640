// The script of the show: which segment draws at a given show time.
#pragma once
#include "app/bar_overlay.h"

#include <cstdint>

struct ShowAssets;

constexpr uint32_t showEndMs = 86000;

// Draws the frame for show time t (milliseconds since the show clock
// started); `tickCount` is the show clock's raw reading for this frame.
// Returns false, drawing nothing, once t reaches the end of the show.
bool drawShowFrame(uint32_t t, uint32_t tickCount, ShowAssets& assets);

// How many segments the show has.
int segmentCount();

// Index (1 to 17) of the segment that draws at t; 18 for the end.
int segmentAt(uint32_t t);

// The time the segment drawing at t is given (t minus its reference point),
// and whether the bars follow it.
uint32_t segmentLocalTime(uint32_t t);
bool segmentHasBars(int segment);

// The show time at which segment 1 to segmentCount() starts.
uint32_t segmentStart(int segment);

// A short name of segment 1 to segmentCount(), for reports.
const char* segmentName(int segment);
