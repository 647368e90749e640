/*
 * Draws the show one frame per step: each step first ends the show on Escape or a quit request,
 * then resets the drawing state, takes the show time for the moment the frame will be seen,
 * refreshes the music spectrum and draws the scenes for that time before presenting.
 */
#include "app/show_frames.h"

#include "app/schedule.h"
#include "app/show_timer.h"
#include "audio/music.h"
#include "gfx/shader_programs.h"
#include "platform/gl.h"
#include "platform/keyboard.h"
#include "platform/tick_clock.h"
#include "window/gl_window.h"

void beginShowFrame()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
}

ShowFrames::ShowFrames(GLWindow& w, ShowAssets& a, const platform::ShowClock& c, ShowTimer& t)
    : window(w), assets(a), clock(c), timer(t)
{
}

std::optional<LoopEnd> ShowFrames::step(std::optional<int64_t> seenNs)
{
    // Escape is polled after the previous frame was presented, so that frame stays the last one
    // shown.
    if (escape)
        return LoopEnd::escape;
    if (window.quitRequested())
        return LoopEnd::quitRequest;
    const uint32_t now = clock.ticks();
    beginShowFrame();
    // The spectrum is of the music heard when this frame is seen.
    const uint32_t showTime = timer.showTime(seenNs.value_or(platform::monotonicNs()));
    shownAt = showTime;
    window.getSpectrum(musicSpectrum);
    // A false return means the show time is past the show's end, and this frame is not presented.
    if (!drawShowFrame(showTime, now, assets))
        return LoopEnd::showEnded;
    if (takeShaderError())
        return LoopEnd::shaderError;
    if (window.presentAndPump())
        log.presented(seenNs.value_or(platform::monotonicNs()), showTime);
    escape = platform::pollEscape();
    return std::nullopt;
}
