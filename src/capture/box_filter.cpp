/*
 * Averages each factor x factor block of RGBA bytes, channel by channel and alpha included, into
 * one output pixel.
 */
#include "capture/box_filter.h"

#include <cstddef>

void reduceBoxFilter(const uint8_t* in, int width, int height, int factor, uint8_t* out)
{
    const size_t inRow = static_cast<size_t>(width) * factor * 4;
    const unsigned area = static_cast<unsigned>(factor * factor);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                const uint8_t* p =
                    in + (static_cast<size_t>(y) * factor + dy) * inRow + static_cast<size_t>(x) * factor * 4;
                for (int dx = 0; dx < factor * 4; dx += 4)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[dx + c];
            }
            uint8_t* o = out + (static_cast<size_t>(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c)
                o[c] = static_cast<uint8_t>((sum[c] + area / 2) / area);
        }
    }
}
