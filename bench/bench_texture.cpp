// What one picture costs at load time: a 1024 x 1024 JPEG into a mipmapped
// texture, and its parts (decode, texel shuffle, mipmap build). The JPEG is
// written once per run from a fixed pattern, so every run times the same file.
#include "gfx/texture.h"
#include "platform/gl.h"
#include "platform/image_decoder.h"
#include "window/gl_window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The fixture's width and height in pixels, which is also the width that a texture built from it
// must report.
constexpr int side = 1024;

const std::string& fixtureJpeg()
{
    // The file is written on the first call only, since a function-local static is initialised
    // once. Every later call, from any benchmark, gets the same path, or an empty string if making
    // the surface or saving it failed.
    static const std::string path = [] {
        const std::string p = "/tmp/q9_bench_texture_1024.jpg";
        // SDL_FreeSurface releases the surface when the lambda returns, on both the failure and
        // the success path.
        std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
            SDL_CreateRGBSurfaceWithFormat(0, side, side, 0, SDL_PIXELFORMAT_RGB24), SDL_FreeSurface);
        if (!surface)
            return std::string();
        // Smooth gradients with fine ripples: about as hard on the decoder
        // as a photograph.
        for (int y = 0; y < side; ++y) {
            // Rows are stepped by pitch rather than 3 * side, because SDL may pad each row.
            auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
            for (int x = 0; x < side; ++x) {
                // The ripple lies in [-40, 40]. At x = y = 8 it is sin(0.88) * cos(0.56) * 40 ≈
                // 26, which gives red 2 + 26 + 64 = 92, green 2 and blue 2 + 26 = 28.
                const double ripple = std::sin(x * 0.11) * std::cos(y * 0.07) * 40;
                row[3 * x] = static_cast<uint8_t>((x / 4 + static_cast<int>(ripple) + 64) & 255);
                row[3 * x + 1] = static_cast<uint8_t>((y / 4 + (x ^ y) % 32) & 255);
                row[3 * x + 2] = static_cast<uint8_t>(((x + y) / 8 + static_cast<int>(ripple)) & 255);
            }
        }
        // IMG_SaveJPG returns 0 on success at quality 90. Any failure leaves the path empty, and
        // the benchmarks then skip.
        return IMG_SaveJPG(surface.get(), p.c_str(), 90) == 0 ? p : std::string();
    }();
    return path;
}

std::unique_ptr<GLWindow> hiddenWindow()
{
    // With neither an X11 nor a Wayland display, SDL is pointed at its offscreen driver; the final
    // 0 keeps a driver the user already chose.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return std::make_unique<GLWindow>(
        platform::VideoRequest{.width = 64, .height = 64, .hidden = true, .title = "q9 bench texture"});
}

void BM_TextureFromJpeg1024(benchmark::State& state)
{
    const auto window = hiddenWindow();
    const std::string& path = fixtureJpeg();
    if (!window->isReady() || path.empty()) {
        state.SkipWithError("no GL window or no fixture");
        return;
    }
    for (auto _ : state) {
        GLWrapper::Texture texture(path.c_str());
        // glFinish brings the upload work that the driver has queued into the timed span.
        glFinish();
        // The size check and the deletion lie outside the timed span.
        state.PauseTiming();
        if (texture.width != side)
            state.SkipWithError("fixture did not decode");
        // The show never deletes a texture; the benchmark must, or it runs out of memory.
        glDeleteTextures(1, &texture.textureId);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TextureFromJpeg1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding alone, with no GL window or upload involved.
void BM_DecodeJpeg1024(benchmark::State& state)
{
    const std::string& path = fixtureJpeg();
    if (path.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    for (auto _ : state) {
        platform::DecodedImage image = platform::decodeImage(path.c_str());
        // DoNotOptimize keeps the decoded result in use, so the decode cannot be dropped.
        benchmark::DoNotOptimize(image.topRow);
    }
}
BENCHMARK(BM_DecodeJpeg1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildMipmaps1024(benchmark::State& state)
{
    const auto window = hiddenWindow();
    if (!window->isReady()) {
        state.SkipWithError("no GL window");
        return;
    }
    std::vector<uint8_t> texels(static_cast<size_t>(side) * side * 3);
    // i * 13 is truncated to a byte: 0, 13, 26 and so on, wrapping past 255.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 13);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto _ : state) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        // Internal format 3 asks for three components. Because 1024 is a power of two, GLU scales
        // nothing and builds every smaller level down to 1 x 1.
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, side, side, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        glFinish();
        state.PauseTiming();
        glDeleteTextures(1, &id);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildMipmaps1024)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
