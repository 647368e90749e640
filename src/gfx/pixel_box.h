// A rectangle of window pixels: columns x0 to x1 - 1, rows y0 to y1 - 1,
// counted from the lower left as OpenGL counts them.
#pragma once
#include <algorithm>
#include <cstdint>

struct PixelBox {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
    int32_t width() const { return empty() ? 0 : x1 - x0; }
    int32_t height() const { return empty() ? 0 : y1 - y0; }
    bool operator==(const PixelBox&) const = default;
};

// The smallest box holding both (an empty box adds nothing).
inline PixelBox unite(const PixelBox& a, const PixelBox& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// What the two have in common; empty when nothing.
inline PixelBox intersect(const PixelBox& a, const PixelBox& b)
{
    const PixelBox c{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    return c.empty() ? PixelBox{} : c;
}
