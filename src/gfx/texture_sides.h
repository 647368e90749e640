// Texture sides for drivers that want powers of two (WebGL 1, old GL).
#pragma once
#include <cstdint>

// Smallest power of two >= n, at least 2 (n is at most 2^30 here).
inline int32_t powerOfTwoAtLeast(int32_t n)
{
    int32_t p = 2;
    while (p < n)
        p *= 2;
    return p;
}
