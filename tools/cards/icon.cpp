// The application icon: the loading screen's neon "9" in chrome, standing on
// the grid floor, on a rounded dark tile, with alpha, for desktop launchers.
// The design is laid out for 256 pixels and painted at each size, so edges
// stay sharp; small sizes drop the fine detail that would turn to noise.
#include "cards.hpp"
#include "fx.hpp"

namespace cards {

namespace {
constexpr float kHorizon = 196.f;
constexpr float kInset = 6.f, kRadius = 44.f, kRim = 3.f;

// Lengths of the 256 design in pixels of the size painted.
struct Scale {
    int size;
    float k;
    bool small; // too few pixels for stars, scan lines and a fine grid
    float operator()(float v) const { return v * k; }
    float atLeast(float v, float minimum) const { return std::max(v * k, minimum); }
};

void backdrop(Image& img, const Scale& u)
{
    const float horizon = u(kHorizon);
    verticalGradient(img, {{0.00f, rgb8(4, 3, 16)},
                           {0.45f, rgb8(22, 8, 48)},
                           {kHorizon / 256, rgb8(120, 28, 120)},
                           {kHorizon / 256 + 0.01f, rgb8(20, 6, 34)},
                           {1.00f, rgb8(4, 2, 12)}});
    const float top = horizon - u(60.f), bottom = horizon + u(4.f);
    nebula(img, 11u, u(60.f), rgb8(120, 30, 160), rgb8(20, 70, 170), 0.5f,
           [=](float, float y) { return smoothstep(bottom, top, y); });
    if (!u.small)
        starfield(img, 0x1C0Dull, int(std::lround(60.f * u.k)), horizon - u(10.f), 1.f);
    horizonBand(img, horizon, u.atLeast(8.f, 2.f), 0.6f);
    // A few wide floor lines rather than a fine mesh that blurs into a band.
    floorGrid(img, horizon, u.small ? 0.9f : 0.35f, rgb8(255, 50, 200), 0.7f, 3u, u.k);
}

void nine(Image& img, const Fonts& f, const Scale& u)
{
    const float horizon = u(kHorizon);
    NeonNine n{u(220.f),
               u.size * 0.5f + u(3.f),
               horizon + u(2.f),
               u(10.f),
               0.7f,
               u(24.f),
               0.5f,
               u(30.f),
               std::max(1, int(std::lround(2.f * u.k))),
               rgb8(56, 16, 92),
               u(5.f),
               u(1.2f),
               u(3.f),
               u(3.f),
               u(36.f),
               horizon + u(2.f)};
    if (u.small) {
        // Few pixels: a larger, lighter glyph in a tube at least two pixels
        // wide, with no scan lines, so the 9 reads against the dark sky.
        n.px = u(236.f);
        n.haloNearK = 0.45f;
        n.scanLines = u.size;
        n.glassLight = rgb8(110, 36, 160);
        n.tube = std::max(n.tube, 2.f);
        n.inner = std::max(n.inner, 0.8f);
        n.tubeGlow = std::max(n.tubeGlow, 1.f);
        n.bevel = std::max(n.bevel, 1.f);
    }
    neonNine(img, f, n);
    sparkle(img, u(92.f), u(44.f), u(26.f), rgb8(220, 240, 255), 1.2f);
}

// Rounded tile with a thin cyan neon rim; outside it is transparent.
void tile(Image& img, const Scale& u)
{
    const float s = float(u.size), inset = u(kInset), rim = u.atLeast(kRim, 1.5f), radius = u(kRadius);
    Mask outer(u.size, u.size), core(u.size, u.size);
    fillRoundRect(outer, inset, inset, s - inset, s - inset, radius);
    fillRoundRect(core, inset + rim, inset + rim, s - inset - rim, s - inset - rim, radius - rim);
    Mask edge(u.size, u.size);
    for (size_t i = 0; i < edge.v.size(); ++i)
        edge.v[i] = clamp01(outer.v[i] - core.v[i]);
    paintOver(img, edge, rgb8(90, 220, 255), 0.9f);
    for (int y = 0; y < u.size; ++y)
        for (int x = 0; x < u.size; ++x)
            img.px(x, y)[3] = outer.at(x, y);
}
} // namespace

Image appIcon(const Fonts& f, int size)
{
    const Scale u{size, size / 256.f, size < 100};
    Image img(size, size);
    backdrop(img, u);
    nine(img, f, u);
    tile(img, u);
    return img;
}

} // namespace cards
