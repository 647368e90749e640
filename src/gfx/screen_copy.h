// A copy of some boxes of the window's picture, laid back later pixel for
// pixel: for a part of the frame that looks the same every time and costs a
// software rasterizer more to draw (filtered) than to lay back unfiltered.
//
// All members need the GL context current (main thread). Boxes are window
// pixels with the origin at the lower left, as glViewport counts them.
#pragma once
#include "gfx/pixel_box.h"
#include "platform/gl.h"

#include <cstdint>
#include <vector>

class ScreenCopy {
public:
    ScreenCopy() = default;
    ScreenCopy(const ScreenCopy&) = delete;
    ScreenCopy& operator=(const ScreenCopy&) = delete;
    ~ScreenCopy() = default; // the texture lives until the context goes away

    // Copies `boxes` of the back buffer of a screenWidth x screenHeight
    // window, in place of what was held. Boxes outside the window are
    // clipped to it. False, holding nothing, when there is nothing to copy
    // or the driver has no room for the texture. Leaves the copy's texture
    // bound.
    bool capture(const std::vector<PixelBox>& boxes, int32_t screenWidth, int32_t screenHeight);
    // Whether a copy taken with this window size is held.
    bool holds(int32_t screenWidth, int32_t screenHeight) const;
    void forget();

    // Lays the copy back where it was taken over the whole-window viewport:
    // its pixels replace those there, whatever the blending, depth test and
    // texture environment, which are as before afterwards (as are both
    // matrices and the matrix mode GL_MODELVIEW). The depth buffer is left
    // as it is. Leaves the copy's texture bound and GL_TEXTURE_2D disabled.
    void draw() const;

private:
    struct Band {
        PixelBox box; // where in the window
        int32_t row;  // its first texture row
    };
    GLuint texture = 0;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    int32_t width = 0; // the window size the copy was taken at; 0: nothing held
    int32_t height = 0;
    std::vector<Band> bands;
};
