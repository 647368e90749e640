// One function per picture; each paints the whole card from scratch.
#pragma once

#include "canvas.hpp"
#include "type.hpp"

namespace cards {

Image loadingScreen(const Fonts& f);
Image creditsCard(const Fonts& f);
Image greetsCard(const Fonts& f);
Image historyCard(const Fonts& f);
Image rushedCard(const Fonts& f);
Image bottomBar();
Image vuBar();
Image appIcon(const Fonts& f, int size);  // size x size with alpha

// The show's neon "9": dark glass inside a chrome tube with a magenta halo,
// as on the loading screen and the icon; sizes in the picture's pixels.
struct NeonNine {
    float px, x, baseline;          // glyph size and where it stands
    float haloNear, haloNearK;      // the magenta halo: radius and strength
    float haloFar, haloFarK;        // the violet one around it
    float glassScale;               // pixels per unit of the glass's noise
    int scanLines;                  // rows per scan line of the glass
    Col glassLight;                 // the glass's lighter tone
    float tube, inner, tubeGlow;    // chrome tube, inner neon line, tube glow
    float bevel, chromeTop, chromeBottom;
};
void neonNine(Image& img, const Fonts& f, const NeonNine& n);
// The hot band where the floor meets the sky, fading towards the sides.
void horizonBand(Image& img, float horizon, float halfHeight, float strength);

// Pieces the text cards share.
void cardBackdrop(Image& img, uint32_t seed, Col nebulaA, Col nebulaB);
// Chrome heading centred at cx with its glow and shadow; returns its mask.
Mask chromeHeading(Image& img, const Font& font, std::u32string_view text, float cx, float baseline, float px,
                   Col glowColour);

}  // namespace cards
