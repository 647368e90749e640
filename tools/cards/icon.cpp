// The application icon: the loading screen's neon "9" in chrome, standing on
// the grid floor, on a rounded dark tile. 256 x 256 with alpha, for desktop
// launchers.
#include "cards.hpp"
#include "fx.hpp"

namespace cards {

namespace {
constexpr int S = 256;
constexpr float kHorizon = 196.f;
constexpr float kInset = 6.f, kRadius = 44.f;
}  // namespace

Image appIcon(const Fonts& f) {
    Image img(S, S);
    verticalGradient(img, {{0.00f, rgb8(4, 3, 16)},
                           {0.45f, rgb8(22, 8, 48)},
                           {kHorizon / S, rgb8(120, 28, 120)},
                           {kHorizon / S + 0.01f, rgb8(20, 6, 34)},
                           {1.00f, rgb8(4, 2, 12)}});
    nebula(img, 11u, 60.f, rgb8(120, 30, 160), rgb8(20, 70, 170), 0.5f,
           [](float, float y) { return smoothstep(kHorizon + 4.f, kHorizon - 60.f, y); });
    starfield(img, 0x1C0Dull, 60, kHorizon - 10.f, 1.f);
    horizonBand(img, kHorizon, 8.f, 0.6f);
    floorGrid(img, kHorizon, 0.35f, rgb8(255, 50, 200), 0.7f, 3u);

    neonNine(img, f,
             {220.f, S * 0.5f + 3.f, kHorizon + 2.f, 10.f, 0.7f, 24.f, 0.5f, 30.f, 2, rgb8(56, 16, 92), 5.f, 1.2f, 3.f,
              3.f, 36.f, kHorizon + 2.f});
    sparkle(img, 92.f, 44.f, 26.f, rgb8(220, 240, 255), 1.2f);

    // Rounded tile with a thin cyan neon rim; outside it is transparent.
    Mask tile(S, S), core(S, S);
    fillRoundRect(tile, kInset, kInset, S - kInset, S - kInset, kRadius);
    fillRoundRect(core, kInset + 3.f, kInset + 3.f, S - kInset - 3.f, S - kInset - 3.f, kRadius - 3.f);
    Mask rim(S, S);
    for (size_t i = 0; i < rim.v.size(); ++i) rim.v[i] = clamp01(tile.v[i] - core.v[i]);
    paintOver(img, rim, rgb8(90, 220, 255), 0.9f);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) img.px(x, y)[3] = tile.at(x, y);
    return img;
}

}  // namespace cards
