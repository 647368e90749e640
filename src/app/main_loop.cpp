#include "app/main_loop.h"

#include "app/schedule.h"
#include "app/show_timer.h"
#include "audio/music.h"
#include "platform/gl.h"
#include "platform/keyboard.h"
#include "platform/tick_clock.h"
#include "window/gl_window.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>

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
using FrameLog = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
FrameLog openFrameLog()
{
    const char* path = std::getenv("Q9_FRAME_LOG");
    return FrameLog(path && *path ? std::fopen(path, "w") : nullptr, &std::fclose);
}
} // namespace

LoopEnd runMainLoop(GLWindow& window, ShowAssets& assets, const platform::ShowClock& clock, ShowTimer& timer)
{
    const FrameLog log = openFrameLog();
    int16_t escape = 0;
    for (;;) {
        if (escape)
            return LoopEnd::escape;
        if (window.quitRequested())
            return LoopEnd::quitRequest;
        const uint32_t now = clock.ticks();
        beginFrame();
        window.getSpectrum(musicSpectrum);
        const uint32_t showTime = timer.showTime();
        if (!drawShowFrame(showTime, now, assets))
            return LoopEnd::showEnded;
        window.presentAndPump();
        if (log)
            std::fprintf(log.get(), "%" PRId64 " %u\n", platform::monotonicNs(), showTime);
        escape = platform::pollEscape();
    }
}
