// The neon look the loading screen and the icon share.
#include "cards.hpp"
#include "fx.hpp"

namespace cards {

// Strength falls off as exp(-d*d), with d measured in halfHeight units from the horizon: one
// halfHeight away it is strength/e, about 0.37 of it. Across the image it scales by 1 - fx*fx,
// which would reach zero 0.55 of the width from the centre, so the side edges still keep about
// 0.17.
void horizonBand(Image& img, float horizon, float halfHeight, float strength)
{
    const int w = img.w, h = img.h;
    for (int y = 0; y < h; ++y) {
        float d = (y + 0.5f - horizon) / halfHeight;
        float k = std::exp(-d * d) * strength;
        for (int x = 0; x < w; ++x) {
            float fx = (x + 0.5f - w * 0.5f) / (w * 0.55f);
            img.add(x, y, rgb8(255, 60, 170) * (k * std::max(0.f, 1.f - fx * fx)));
        }
    }
}

void neonNine(Image& img, const Fonts& f, const NeonNine& n)
{
    TextStyle st;
    st.px = n.px;
    st.shear = 0.12f;
    Mask m(img.w, img.h);
    f.sansBold.drawCentred(m, U"9", n.x, n.baseline, st);
    glow(img, m, rgb8(255, 40, 190), n.haloNear, n.haloNearK);
    glow(img, m, rgb8(150, 40, 255), n.haloFar, n.haloFarK);
    paintOverFn(
        img, m,
        [&n](int x, int y) {
            float noise = fbm(x / n.glassScale, y / n.glassScale, 3, 77u);
            // Integer division makes alternate bands of scanLines rows dim to 0.85. With scanLines
            // at least the image height, as the icon sets it, every row dims evenly.
            float scan = 0.85f + 0.15f * ((y / n.scanLines) % 2);
            return mix(rgb8(16, 6, 40), n.glassLight, noise) * scan;
        },
        0.92f);
    // Both bands come from ring, so they lie outside the glyph mask. The inner line is added after
    // the chrome so it stays bright on top of it.
    Mask tube = ring(m, n.tube);
    // Thin inner neon line just inside the edge.
    Mask inner = ring(m, n.inner);
    glow(img, tube, rgb8(255, 80, 220), n.tubeGlow, 0.9f);
    ChromeStyle cs;
    cs.bevel = n.bevel;
    cs.top = n.chromeTop;
    cs.bottom = n.chromeBottom;
    cs.env = envIce();
    cs.shine = 1.5f;
    chrome(img, tube, cs);
    paintAdd(img, inner, rgb8(255, 120, 230), 0.6f);
}

} // namespace cards
