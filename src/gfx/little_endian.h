// Fields of the show's little-endian files (.ebr meshes, .glf fonts); the
// caller has checked that the bytes are there.
#pragma once
#include <cstdint>
#include <cstring>

inline uint32_t readLittleU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline int32_t readLittleI32(const uint8_t* p) { return static_cast<int32_t>(readLittleU32(p)); }

// memcpy rather than std::bit_cast: the web build's libc++ 13 lacks it.
inline float readLittleF32(const uint8_t* p)
{
    const uint32_t bits = readLittleU32(p);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
