/*
 * Reads the back buffer into packed RGBA bytes, either straight at the written size or, when
 * supersampled, at the drawn size and then box-filtered into the frame.
 */
#include "capture/frame_readback.h"

#include "capture/box_filter.h"
#include "platform/gl.h"

FrameReadBack::FrameReadBack(int w, int h, int f)
    : width(w), height(h), factor(f), frame(static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
{
    if (factor > 1)
        drawn.resize(frame.size() * static_cast<size_t>(factor * factor));
}

void FrameReadBack::read()
{
    // Alignment 1 packs rows with no padding, matching the width * 4 stride that both vectors and
    // the filter assume.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    if (factor <= 1) {
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        return;
    }
    glReadPixels(0, 0, width * factor, height * factor, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());
    reduceBoxFilter(drawn.data(), width, height, factor, frame.data());
}
