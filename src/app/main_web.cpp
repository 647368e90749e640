// The browser's entry point. The page passes the options read from its
// address as arguments; the browser's animation frames step the show, each
// show frame drawn for the moment it will be seen; the viewer's click
// reaches start() through q9_start.
#include "app/options.h"
#include "app/show.h"
#include "audio/music.h"
#include "platform/arguments.h"
#include "platform/message_box.h"
#include "platform/web/page.h"
#include "window/display_period.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace {
constexpr double benchmarkBudgetMs = 40.0;

struct WebShow {
    WebShow(const ShowOptions& o, ShowDriver& d) : options(o), driver(d) {}
    const ShowOptions& options;
    ShowDriver& driver;
    std::string_view told; // the state the page was last told
    bool over = false;     // an offline run, an error or a lost context has ended the program's work
    DisplayPeriod display;
};

// The page's name for the show's state; "interrupted" while the music,
// taken away by the system, holds the picture.
const char* stateName(ShowDriver::State state)
{
    switch (state) {
    case ShowDriver::State::loading: return "loading";
    case ShowDriver::State::readyToStart: return "ready";
    case ShowDriver::State::playing: return musicInterrupted() ? "interrupted" : "playing";
    case ShowDriver::State::finished: return "finished";
    }
    return "";
}

void tellPageOnChange(WebShow& show, std::string_view state, bool always = false)
{
    if (state == show.told && !always)
        return;
    show.told = state;
    platform::tellPage(show.told.data(), show.driver.exitStatus());
}

// The browser may take the GL context away (iOS does, for a page in the
// background). Nothing more can be drawn: the show stops, and the page says
// so and offers to load it again.
bool contextLost()
{
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_get_current_context();
    return context != 0 && emscripten_is_webgl_context_lost(context);
}

// An offline run (frames, benchmark) or a failed show ends for good: its
// frames and table are complete, and the page stops stepping.
void endRun(WebShow& show)
{
    if (!show.driver.failure().empty())
        platform::showMessageBox(show.driver.failure().c_str(), "Quorblestration 9");
    show.over = true;
}

// One animation frame, which started at `startedMs` (performance.now()'s
// clock): what is drawn now is seen from the display's next refresh on.
EM_BOOL frame(double startedMs, void* arg)
{
    auto& show = *static_cast<WebShow*>(arg);
    if (show.over)
        return EM_FALSE;
    if (contextLost()) {
        stopMusic();
        show.over = true;
        tellPageOnChange(show, "lost");
        return EM_FALSE;
    }
    const int64_t seenNs = std::llround(show.display.frameSeenAt(startedMs, emscripten_get_now()) * 1e6);
    // A benchmark times the drawing, not the display's pace: it draws for up
    // to a budget per animation frame. Everything else draws one frame.
    const double until = emscripten_get_now() + (show.options.benchmark ? benchmarkBudgetMs : 0.0);
    ShowDriver::State state = show.driver.step(seenNs);
    while (state == ShowDriver::State::playing && emscripten_get_now() < until)
        state = show.driver.step(seenNs);
    const bool ends = state == ShowDriver::State::finished && (show.options.offline() || show.driver.exitStatus() != 0);
    if (ends)
        endRun(show);
    tellPageOnChange(show, stateName(state), ends);
    return show.over ? EM_FALSE : EM_TRUE;
}
} // namespace

extern "C" {
// The viewer's click, tap or key: music and show clock start together.
// Called synchronously from the page's handler of that gesture, the only
// place where WebKit lets Web Audio start: nothing here may wait.
EMSCRIPTEN_KEEPALIVE void q9_start(void* show)
{
    auto& s = *static_cast<WebShow*>(show);
    if (!s.over && s.driver.state() == ShowDriver::State::readyToStart)
        s.driver.start();
}

// "Tap to resume" or "Click to resume": the music plays on from where the
// picture waits, likewise inside the gesture.
EMSCRIPTEN_KEEPALIVE void q9_resume(void* show)
{
    auto& s = *static_cast<WebShow*>(show);
    if (!s.over && s.driver.state() == ShowDriver::State::playing)
        resumeMusic();
}

// "Play again" after the end.
EMSCRIPTEN_KEEPALIVE void q9_restart(void* show)
{
    auto& s = *static_cast<WebShow*>(show);
    if (!s.over && s.driver.state() == ShowDriver::State::finished)
        s.driver.restart();
}
}

int main(int argc, char** argv)
{
    const std::vector<std::string> args = platform::processArguments(argc, argv);
    const ShowOptions options = scanArguments(args, OptionSpelling::address);
    if (!options.error.empty()) {
        platform::showMessageBox(options.error.c_str(), "Quorblestration 9");
        platform::tellPage("refused", 1);
        return 1;
    }
    // The page fetches the files into the start folder "/", the data root.
    if (!options.framesDir.empty())
        std::filesystem::create_directories(options.framesDir);
    ShowHost host;
    host.startWhenLoaded = options.offline();
    host.writeBehind = false; // the page has one thread
    host.ownsDisplay = false;
    std::string error;
    const std::unique_ptr<Show> built = Show::open(options, host, error);
    if (!built) {
        if (!error.empty())
            platform::showMessageBox(error.c_str(), "Quorblestration 9");
        return 1; // the page shows the message
    }
    WebShow show{built->options(), built->driver()};
    platform::bindPage(&show);
    emscripten_request_animation_frame_loop(frame, &show);
    // Never returns: main's objects live as long as the page.
    emscripten_unwind_to_js_event_loop();
}
