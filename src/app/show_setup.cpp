/*
 * Builds a Show in a fixed order: the clock, then the window sized for the capture, then the
 * capture output, and only when both opened, the driver that takes all of them. Whether the run is
 * offline decides both the clock and how the window is made.
 */
#include "app/show_setup.h"

namespace {
// Offline when the host forces a virtual clock or the options ask for offline output.
bool offlineFor(const ShowOptions& options, const ShowHost& host) { return host.virtualClock || options.offline(); }

CaptureSettings settingsFor(const ShowOptions& options, const ShowHost& host)
{
    CaptureSettings settings = captureSettings(options);
    settings.writeBehind = host.writeBehind;
    return settings;
}
} // namespace

// Offline, the clock is virtual and starts at offlineUptimeMs; fullscreen and letting the window
// choose its own size apply only to a live run on a host that owns the display.
Show::Show(const ShowOptions& options, const ShowHost& host, const CaptureSettings& settings)
    : showOptions(options), showClock(offlineFor(options, host) ? platform::ShowClock::virtualAt(offlineUptimeMs)
                                                                : platform::ShowClock::real()),
      glWindow(Capture::drawnSize(options.width, settings), Capture::drawnSize(options.height, settings), 32,
               host.ownsDisplay && !offlineFor(options, host) && options.fullscreen, title, offlineFor(options, host),
               host.ownsDisplay && !offlineFor(options, host) && !options.sizeGiven)
{
}

Show::~Show() = default;

std::unique_ptr<Show> Show::open(const ShowOptions& options, const ShowHost& host, std::string& error)
{
    const CaptureSettings settings = settingsFor(options, host);
    // The window is opened by this constructor, so its readiness can only be checked afterwards.
    std::unique_ptr<Show> show(new Show(options, host, settings));
    if (!show->glWindow.isReady()) {
        error.clear(); // the box has said why
        return nullptr;
    }
    show->output = Capture::open(settings, error);
    if (!show->output)
        return nullptr;
    // Made last, because it takes references to the window, clock, options and capture output held
    // in the Show.
    show->stepper.emplace(show->glWindow, show->showClock, *show->output, show->showOptions, host.startWhenLoaded);
    return show;
}
