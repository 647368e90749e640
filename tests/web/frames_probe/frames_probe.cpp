// Test-only: renders the show's loading screen and its frames at the
// offline clock's times (as `--frames` does on the desktop) in the browser,
// reading each frame back in the animation frame that drew it and handing
// it to the page as Module.q9frame(name, pointer, bytes) (RGBA, bottom row
// first). Arguments: WIDTH HEIGHT FPS [LAST_FRAME].
#include "app/loading_sequence.h"
#include "app/schedule.h"
#include "app/show_assets.h"
#include "app/show_timer.h"
#include "audio/music.h"
#include "capture/capture.h"
#include "platform/gl.h"
#include "platform/tick_clock.h"
#include "window/frame_sink.h"
#include "window/gl_window.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t offlineUptimeMs = 600000; // as the desktop's offline runs

class FrameReader final : public FrameSink {
public:
    FrameReader(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4) {}
    bool beforeSwap() override
    {
        if (name.empty())
            return true;
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK); // as the capture asks
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EM_ASM({ Module.q9frame(UTF8ToString($0), $1, $2); }, name.c_str(), pixels.data(), pixels.size());
        return true;
    }
    void afterSwap() override {}
    std::string name; // empty: not handed over

private:
    int width, height;
    std::vector<uint8_t> pixels;
};

struct Probe {
    platform::ShowClock clock = platform::ShowClock::virtualAt(offlineUptimeMs);
    std::unique_ptr<GLWindow> window;
    std::unique_ptr<FrameReader> reader;
    ShowAssets assets;
    std::unique_ptr<ShowTimer> timer;
    int fps = 2;
    int frame = 0;
    int lastFrame = 0;
    uint32_t showClockBase = 0;
};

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

void step(void* argument)
{
    Probe& p = *static_cast<Probe*>(argument);
    p.clock.setTicks(p.showClockBase + offlineFrameTime(p.frame, p.fps));
    const uint32_t now = p.clock.ticks();
    beginFrame();
    p.window->getSpectrum(musicSpectrum);
    const uint32_t showTime = p.timer->showTime();
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d", p.frame);
    const double begin = emscripten_get_now();
    const bool drawn = drawShowFrame(showTime, now, p.assets);
    glFinish();
    const double drawMs = emscripten_get_now() - begin;
    p.reader->name = drawn ? name : "";
    p.window->presentAndPump();
    if (drawn) // drawing time without the read-back, for a first look at the cost of each segment
        std::printf("q9probe %s segment %d drawn in %.1f ms\n", name, segmentAt(showTime), drawMs);
    if (!drawn || ++p.frame > p.lastFrame) {
        emscripten_cancel_main_loop();
        EM_ASM({ Module.q9done = true; });
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int width = argc > 1 ? std::atoi(argv[1]) : 320;
    const int height = argc > 2 ? std::atoi(argv[2]) : 180;
    static Probe p;
    p.fps = argc > 3 ? std::atoi(argv[3]) : 2;
    p.lastFrame = argc > 4 ? std::atoi(argv[4]) : offlineFrameCount(0, showEndMs, p.fps) - 1;
    setMusicOffline(&p.clock);
    char title[] = "Quorblestration 9";
    p.window = std::make_unique<GLWindow>(width, height, 32, false, title, true);
    if (!p.window->isReady())
        return 1;
    p.reader = std::make_unique<FrameReader>(width, height);
    p.window->setFrameSink(p.reader.get());

    // The loading screen, numbered as the desktop numbers it.
    struct LoadingNames final : FrameSink {
        FrameReader& reader;
        int index = 0;
        explicit LoadingNames(FrameReader& r) : reader(r) {}
        bool beforeSwap() override
        {
            char name[32];
            std::snprintf(name, sizeof name, "loading_%02d", ++index);
            reader.name = name;
            return reader.beforeSwap();
        }
        void afterSwap() override {}
    } loading(*p.reader);
    p.window->setFrameSink(&loading);
    char caption[128] = "Loading Quorblestration 9";
    loadShowAssets(*p.window, p.assets, caption, width, height);
    p.window->setFrameSink(nullptr);
    p.window->presentAndPump(); // between loading and music: not written on the desktop either
    p.window->setFrameSink(&loading);
    p.window->startMusic("vemo.ogg", 0.0f);
    p.timer = std::make_unique<ShowTimer>(p.clock, 0);
    finishLoadingScreen(*p.window, p.assets);
    p.window->setFrameSink(p.reader.get());
    p.showClockBase = p.clock.ticks();
    // Every frame from the first: the star field and the wobble's background
    // follow the sequence of frames drawn.
    emscripten_set_main_loop_arg(step, &p, 0, 0);
    return 0;
}
