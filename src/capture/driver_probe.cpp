// Whether the GL driver draws a supersampled show, asked before its window exists.
#include "capture/capture.h"

#include "platform/gl_limits.h"

#include <algorithm>

bool Capture::driverCanDraw(const CaptureSettings& options, std::string& error)
{
    if (options.supersample <= 1)
        return true;
    platform::GLDrawLimits limits;
    if (!platform::probeGLDrawLimits(limits))
        return true; // the show's own window will say what is wrong
    const int wide = std::min(limits.maxViewportWidth, limits.maxTextureSize);
    const int high = std::min(limits.maxViewportHeight, limits.maxTextureSize);
    const int fits = std::min(wide / options.width, high / options.height);
    if (fits >= options.supersample)
        return true;
    error = "--supersample=" + std::to_string(options.supersample) + " draws " +
            std::to_string(drawnSize(options.width, options)) + " x " +
            std::to_string(drawnSize(options.height, options)) + ", larger than this GL driver draws (" +
            std::to_string(wide) + " x " + std::to_string(high) + "); " +
            (fits > 0 ? "the largest factor that fits is " + std::to_string(fits) : "no factor fits this size");
    return false;
}
