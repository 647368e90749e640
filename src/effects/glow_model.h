// The last scene: a sphere-mapped model spinning about the viewing axis with
// a soft glow laid over it through two render targets.
#pragma once
#include "gfx/pixel_box.h"

#include <cstdint>
#include <limits>

class Model;
class RenderTarget;
namespace GLWrapper {
class Texture;
}

// What the window holds around the model when the scene starts.
enum class GlowBackdrop {
    any,          // anything: all of it is copied and glows
    clearedBlack, // cleared alike every frame to zero red, green and blue (as
                  // the show does): only the model's surroundings are copied
                  // and lit, which gives the same pixels for less work
};

// Every pixel of any window.
constexpr PixelBox wholeWindow{0, 0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};

// showTime in milliseconds sets the spin (70 degrees per second). `frame`
// is the window-sized target, `glow` the small one the glow is blurred in;
// strength weights every blur pass (1 keeps the glow as bright as the frame,
// 0 shows no glow). Replaces the whole window; leaves blending and
// GL_TEXTURE_2D disabled, the depth test enabled, the colour white, the
// viewport the whole window and the scene's camera matrices loaded.
// `shown` is the part of the window the caller leaves to be seen: it draws
// over the rest opaquely afterwards, so the rest may be left without the
// glow (the model is still drawn there, and its glow spreads out).
void sceneGlowModel(int32_t showTime, Model* model, GLWrapper::Texture* environment, RenderTarget* frame,
                    RenderTarget* glow, float strength, GlowBackdrop backdrop = GlowBackdrop::any,
                    const PixelBox& shown = wholeWindow);
