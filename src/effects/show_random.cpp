/*
 * Keeps the show's generator state in one file-scope variable read and written by all four
 * functions.
 */
#include "effects/show_random.h"

namespace {
uint32_t state = 1;
}

int showRand()
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fffu);
}

void resetShowRand() { state = 1; }

uint32_t showRandState() { return state; }

void setShowRandState(uint32_t s) { state = s; }
