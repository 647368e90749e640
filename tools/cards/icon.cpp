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
    for (int y = 0; y < S; ++y) {
        float d = (y + 0.5f - kHorizon) / 8.f;
        float k = std::exp(-d * d) * 0.6f;
        for (int x = 0; x < S; ++x) {
            float fx = (x + 0.5f - S * 0.5f) / (S * 0.55f);
            img.add(x, y, rgb8(255, 60, 170) * (k * std::max(0.f, 1.f - fx * fx)));
        }
    }
    floorGrid(img, kHorizon, 0.35f, rgb8(255, 50, 200), 0.7f, 3u);

    // The "9": dark glass inside a chrome tube with a magenta halo.
    TextStyle st;
    st.px = 220.f;
    st.shear = 0.12f;
    Mask m(S, S);
    f.sansBold.drawCentred(m, U"9", S * 0.5f + 3.f, kHorizon + 2.f, st);
    glow(img, m, rgb8(255, 40, 190), 10.f, 0.7f);
    glow(img, m, rgb8(150, 40, 255), 24.f, 0.5f);
    paintOverFn(
        img, m,
        [](int x, int y) {
            float n = fbm(x / 30.f, y / 30.f, 3, 77u);
            float scan = 0.85f + 0.15f * ((y / 2) % 2);
            return mix(rgb8(16, 6, 40), rgb8(56, 16, 92), n) * scan;
        },
        0.92f);
    Mask tube = ring(m, 5.f);
    Mask inner = ring(m, 1.2f);
    glow(img, tube, rgb8(255, 80, 220), 3.f, 0.9f);
    ChromeStyle cs;
    cs.bevel = 3.f;
    cs.top = 36.f;
    cs.bottom = kHorizon + 2.f;
    cs.env = envIce();
    cs.shine = 1.5f;
    chrome(img, tube, cs);
    paintAdd(img, inner, rgb8(255, 120, 230), 0.6f);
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
