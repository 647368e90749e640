// The pair of picture bars laid over the bottom and top of a frame, and the
// copy of them laid back over a scene they replace outright.
#pragma once
#include "gfx/pixel_box.h"

#include <cstdint>

struct ShowAssets;

// The pair of picture bars laid over the bottom and top of the frame.
void drawBarOverlay(ShowAssets& assets);

// The window rows the bars leave to be seen: each bar covers an eighth of
// the height, and a row counts as covered when its pixel centres lie at
// least half a pixel inside a bar.
PixelBox shownBetweenBars(int32_t width, int32_t height);

// Lays the bars over the frame. Over a scene they replace (`replacing`: it
// lies deeper than their quads in every bar row and leaves blending off),
// they are drawn once and their copy laid back in later frames of the same
// window size. Needs assets.frameTarget when replacing.
void layBars(bool replacing, ShowAssets& assets);
