/*
 * Turns the first channel of a 3- or 4-byte picture into packed RGBA slope texels, either for one
 * level or for a whole mip chain. firstChannel copies the heights into a Heights grid, halved
 * averages a grid down one level, and packedSlopes takes wrapped central differences of a grid,
 * scaled and clamped to bytes. slopeMipmaps alternates packing and halving until it reaches 1 x 1.
 */
#include "gfx/slope_texels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

struct Heights {
    int width = 0;
    int height = 0;
    std::vector<double> h; // 0..255

    double at(int x, int y) const
    {
        // Wraps both coordinates, negative ones included: with width 8, x = -1 gives (-1 % 8 + 8)
        // % 8 = 7.
        x = (x % width + width) % width;
        y = (y % height + height) % height;
        return h[static_cast<size_t>(y) * width + x];
    }
};

bool usable(const uint8_t* texels, int width, int height, int bytesPerPixel)
{
    return texels && width > 0 && height > 0 && (bytesPerPixel == 3 || bytesPerPixel == 4);
}

Heights firstChannel(const uint8_t* texels, int width, int height, int bytesPerPixel)
{
    Heights level{width, height, std::vector<double>(static_cast<size_t>(width) * height)};
    for (size_t i = 0; i < level.h.size(); ++i)
        level.h[i] = texels[i * bytesPerPixel];
    return level;
}

// The next level down: each texel the mean of the (up to) 2 x 2 it covers.
Heights halved(const Heights& level)
{
    // A side of 1 stays 1: a 4 x 1 level becomes 2 x 1, each texel the mean of two.
    const int sx = level.width > 1 ? 2 : 1;
    const int sy = level.height > 1 ? 2 : 1;
    Heights next{level.width / sx, level.height / sy, {}};
    next.h.resize(static_cast<size_t>(next.width) * next.height);
    for (int y = 0; y < next.height; ++y)
        for (int x = 0; x < next.width; ++x) {
            double sum = 0;
            for (int j = 0; j < sy; ++j)
                for (int i = 0; i < sx; ++i)
                    sum += level.at(x * sx + i, y * sy + j);
            next.h[static_cast<size_t>(y) * next.width + x] = sum / (sx * sy);
        }
    return next;
}

// Rounds to nearest, then saturates, so a difference beyond ±255 is stored as 255.
uint8_t byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Central differences of `level`, times `scaleS` and `scaleT`, packed.
std::vector<uint8_t> packedSlopes(const Heights& level, double scaleS, double scaleT)
{
    std::vector<uint8_t> out(static_cast<size_t>(level.width) * level.height * 4);
    uint8_t* o = out.data();
    for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x, o += 4) {
            const double ds = (level.at(x + 1, y) - level.at(x - 1, y)) * scaleS;
            const double dt = (level.at(x, y + 1) - level.at(x, y - 1)) * scaleT;
            // Negatives clamp to 0, so one of each pair is zero: ds = 10 gives R = 10, G = 0; dt =
            // -20 gives B = 0, A = 235.
            o[0] = byte(ds);
            o[1] = byte(-ds);
            o[2] = byte(dt);
            o[3] = static_cast<uint8_t>(255 - byte(-dt));
        }
    return out;
}

bool powerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

} // namespace

std::vector<uint8_t> slopeTexels(const uint8_t* texels, int width, int height, int bytesPerPixel)
{
    if (!usable(texels, width, height, bytesPerPixel))
        return {};
    return packedSlopes(firstChannel(texels, width, height, bytesPerPixel), 1.0, 1.0);
}

std::vector<SlopeLevel> slopeMipmaps(const uint8_t* texels, int width, int height, int bytesPerPixel)
{
    // Halving by two has to reach 1 x 1 exactly, so both sides must be powers of two.
    if (!usable(texels, width, height, bytesPerPixel) || !powerOfTwo(width) || !powerOfTwo(height))
        return {};
    std::vector<SlopeLevel> levels;
    Heights level = firstChannel(texels, width, height, bytesPerPixel);
    for (;;) {
        // A texel of this level spans width / level.width texels of level 0.
        const double scaleS = static_cast<double>(level.width) / width;
        const double scaleT = static_cast<double>(level.height) / height;
        levels.push_back({level.width, level.height, packedSlopes(level, scaleS, scaleT)});
        // The loop ends only at 1 x 1: a 4 x 1 picture yields 4 x 1, 2 x 1 and 1 x 1.
        if (level.width == 1 && level.height == 1)
            return levels;
        level = halved(level);
    }
}
