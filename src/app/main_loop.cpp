#include "app/main_loop.h"

#include "app/schedule.h"
#include "app/show_timer.h"
#include "audio/music.h"
#include "gfx/shader_programs.h"
#include "platform/gl.h"
#include "platform/keyboard.h"
#include "platform/tick_clock.h"
#include "window/gl_window.h"

#include <cinttypes>
#include <cstdlib>

namespace {
// Every frame starts from identity matrices, a black frame and white colour.
void beginFrame()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
}

// Q9_FRAME_LOG=FILE writes one line per presented show frame,
// "<CLOCK_MONOTONIC ns after the present> <show time ms>", so that tests can
// compare the picture with the sound heard.
std::FILE* openFrameLog()
{
    const char* path = std::getenv("Q9_FRAME_LOG");
    return path && *path ? std::fopen(path, "w") : nullptr;
}

int closeFrameLog(std::FILE* file) { return file ? std::fclose(file) : 0; }
} // namespace

ShowFrames::ShowFrames(GLWindow& w, ShowAssets& a, const platform::ShowClock& c, ShowTimer& t)
    : window(w), assets(a), clock(c), timer(t), log(openFrameLog(), &closeFrameLog)
{
}

std::optional<LoopEnd> ShowFrames::step()
{
    if (escape)
        return LoopEnd::escape;
    if (window.quitRequested())
        return LoopEnd::quitRequest;
    const uint32_t now = clock.ticks();
    beginFrame();
    // The spectrum is of the music heard when this frame is drawn.
    const uint32_t showTime = timer.showTime(platform::monotonicNs());
    window.getSpectrum(musicSpectrum);
    if (!drawShowFrame(showTime, now, assets))
        return LoopEnd::showEnded;
    if (takeShaderError())
        return LoopEnd::shaderError;
    window.presentAndPump();
    if (log)
        std::fprintf(log.get(), "%" PRId64 " %u\n", platform::monotonicNs(), showTime);
    escape = platform::pollEscape();
    return std::nullopt;
}

LoopEnd runMainLoop(GLWindow& window, ShowAssets& assets, const platform::ShowClock& clock, ShowTimer& timer)
{
    ShowFrames frames(window, assets, clock, timer);
    for (;;) {
        if (const std::optional<LoopEnd> end = frames.step())
            return *end;
    }
}
