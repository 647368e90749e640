/*
 * Builds, updates and draws a loading-screen progress bar: createProgressBar fills a ProgressBar
 * and sets its second line through setProgressStatus, and each drawProgressBar call draws a frame
 * plus a fill proportional to count out of total, then advances count, so the bar grows one step
 * per redraw.
 */
#include "loading/progress_bar.h"

#include "platform/gl.h"

#include <cmath>

std::unique_ptr<ProgressBar> createProgressBar(float left, float top, float right, float bottom, float thickness,
                                               int total, const char* caption, const char* status)
{
    if (total <= 0)
        return nullptr;
    auto bar = std::make_unique<ProgressBar>();
    bar->total = total;
    bar->count = 0;
    bar->left = left;
    bar->right = right;
    bar->top = top;
    bar->bottom = bottom;
    bar->thickness = thickness;
    // For example, left -0.8 and right 0.8 give a length of 1.6.
    bar->length = std::fabs(left) + std::fabs(right);
    bar->caption = caption ? caption : "";
    // Null handling of the status lives in setProgressStatus alone.
    setProgressStatus(bar.get(), status);
    return bar;
}

void setProgressStatus(ProgressBar* bar, const char* status)
{
    if (!bar)
        return;
    if (status)
        bar->status = status;
    else
        bar->status.reset();
}

void drawProgressBar(ProgressBar* bar)
{
    if (!bar || bar->total <= 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Worked in double: with length 1.6, total 4 and count 1 the fill is 0.4, so the fill quad
    // spans l to l + 0.4; the first draw, at count 0, shows an empty fill.
    const float fill = static_cast<float>(static_cast<double>(bar->length) / bar->total * bar->count);
    const float l = bar->left, r = bar->right, t = bar->top, b = bar->bottom, h = bar->thickness;
    // Each quad runs top-left, bottom-left, bottom-right, top-right:
    // counter-clockwise, so back-face culling keeps it.
    const float quads[5][4][2] = {
        {{l, t}, {l, t - h}, {r, t - h}, {r, t}},       // upper strip
        {{l, b}, {l, b - h}, {r, b - h}, {r, b}},       // lower strip
        {{l, t}, {l, b}, {h + l, b}, {h + l, t}},       // left strip
        {{r, t}, {r, b}, {r + h, b}, {r + h, t}},       // right strip
        {{l, t}, {l, b}, {fill + l, b}, {fill + l, t}}, // the fill
    };
    glBegin(GL_QUADS);
    for (const auto& quad : quads)
        for (const auto& v : quad)
            glVertex3f(v[0], v[1], 0);
    glEnd();
    // Advanced after drawing, so the bar shows count steps and the next call shows one more.
    ++bar->count;
}
