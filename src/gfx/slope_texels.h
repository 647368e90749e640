// The slopes of a height picture, packed so that GL's linear filtering of
// them equals the difference of two filtered heights: a bump shader then
// reads one texel where it would read four.
#pragma once
#include <cstdint>
#include <vector>

struct SlopeLevel {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// For packed texels (`bytesPerPixel` 3 or 4, rows in upload order) whose
// first channel is the height, returns RGBA texels holding the central
// differences across two texels, wrapping at the edges as GL_REPEAT does:
//   d_s = H(x+1, y) - H(x-1, y)   as R = max(d_s, 0), G = max(-d_s, 0)
//   d_t = H(x, y+1) - H(x, y-1)   as B = max(d_t, 0), A = 255 - max(-d_t, 0)
// so that d_s = R - G and d_t = B - (1 - A) in GL's 0..1 units. A texture
// with no picture, which GL samples as (0, 0, 0, 1), reads as flat.
// Returns nothing for an empty picture or another bytesPerPixel.
std::vector<uint8_t> slopeTexels(const uint8_t* texels, int width, int height, int bytesPerPixel);

// The whole mipmap chain down to 1 x 1, for power-of-two sides (otherwise
// empty). Level k holds the same differences taken on the heights' own
// level k (2 x 2 box averages, as GLU builds them), scaled back to a
// distance of two texels of level 0: a shader that differences the heights
// at +-1 texel of level 0 sees these values at every level, so distant
// bumps are as smooth as they were.
std::vector<SlopeLevel> slopeMipmaps(const uint8_t* texels, int width, int height, int bytesPerPixel);
