// The reduction of a supersampled frame to the size written.
#pragma once
#include <cstdint>

// Box-filters `factor` x `factor` blocks of an RGBA picture of
// (width * factor) x (height * factor) pixels into width x height pixels,
// in the pictures' own (display) gamma, rounding to nearest.
void reduceBoxFilter(const uint8_t* in, int width, int height, int factor, uint8_t* out);
