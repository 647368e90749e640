// The page has no libpng: frames are written through SDL_image, which
// writes slower but the same pixels.
#include "platform/png_writer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <memory>

namespace platform {
// Copies each row flipped, because the source's first row is the image's bottom: file row y reads
// source row height-1-y, keeping red, green and blue and dropping each pixel's fourth byte.
// Returns false for a non-positive size, null pixels, a surface SDL cannot make or a failed save.
bool writePngBottomUp(const std::string& path, int width, int height, const uint8_t* rgba)
{
    if (width <= 0 || height <= 0 || !rgba)
        return false;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24), SDL_FreeSurface);
    if (!surface)
        return false;
    auto* dst = static_cast<uint8_t*>(surface->pixels);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rgba + static_cast<size_t>(height - 1 - y) * width * 4;
        // Destination rows step by the surface's pitch, which may be wider than width × 3 bytes;
        // source rows are packed at width × 4.
        uint8_t* row = dst + static_cast<size_t>(y) * surface->pitch;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = src[4 * x];
            row[3 * x + 1] = src[4 * x + 1];
            row[3 * x + 2] = src[4 * x + 2];
        }
    }
    return IMG_SavePNG(surface.get(), path.c_str()) == 0;
}
} // namespace platform
