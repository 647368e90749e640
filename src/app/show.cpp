/*
 * Builds a Show in a fixed order: capture settings from the options, then the clock, the window,
 * the capture and finally the driver. open returns null at the first part that fails. The error is
 * left as the capture set it, or cleared when the window failed.
 */
#include "app/show.h"

#include "app/schedule.h"
#include "capture/capture.h"
#include "platform/show_files.h"

namespace {
// The run is offline when the host asks for a virtual clock or the options ask for output. The
// clock choice, the hidden window and both display flags all follow from this.
bool offlineFor(const ShowOptions& options, const ShowHost& host) { return host.virtualClock || options.offline(); }

// A live show may fill the display or fit the desktop where the host owns
// it; offline the window is hidden and exactly as large as what is drawn.
platform::VideoRequest windowFor(const ShowOptions& options, const ShowHost& host, const CaptureSettings& settings,
                                 const char* title)
{
    const bool offline = offlineFor(options, host);
    platform::VideoRequest request;
    request.width = Capture::drawnSize(options.width, settings);
    request.height = Capture::drawnSize(options.height, settings);
    request.bits = 32;
    // Both display flags need a host that owns the display and a live run. fitDesktop additionally
    // needs no typed width or height.
    request.fullscreen = host.ownsDisplay && !offline && options.fullscreen;
    request.hidden = offline;
    request.fitDesktop = host.ownsDisplay && !offline && !options.sizeGiven;
    request.title = title;
    return request;
}
} // namespace

CaptureSettings captureSettings(const ShowOptions& options, const ShowHost& host)
{
    CaptureSettings s;
    // Only the CaptureRequest base is assigned; the ShowOptions-only fields are sliced off.
    static_cast<CaptureRequest&>(s) = options;
    s.musicFile = showfiles::music;
    s.endMs = showEndMs;
    for (int i = 1; i <= segmentCount(); ++i)
        s.segmentNames.emplace_back(segmentName(i));
    s.segmentAt = segmentAt;
    s.writeBehind = host.writeBehind;
    return s;
}

Show::Show(const ShowOptions& options, const ShowHost& host, const CaptureSettings& settings)
    : showOptions(options), showClock(offlineFor(options, host) ? platform::ShowClock::virtualAt(offlineUptimeMs)
                                                                : platform::ShowClock::real()),
      glWindow(windowFor(options, host, settings, title))
{
}

Show::~Show() = default;

std::unique_ptr<Show> Show::open(const ShowOptions& options, const ShowHost& host, std::string& error)
{
    const CaptureSettings settings = captureSettings(options, host);
    std::unique_ptr<Show> show(new Show(options, host, settings));
    // A window that is not ready stops the show before any capture is opened.
    if (!show->glWindow.isReady()) {
        error.clear(); // the box has said why
        return nullptr;
    }
    show->output = Capture::open(settings, error);
    if (!show->output)
        return nullptr;
    // The driver is made last, from parts the Show owns, and its host flags come from the ShowHost
    // passed to open.
    show->stepper.emplace(show->glWindow, show->showClock, *show->output, show->showOptions, host.startWhenLoaded);
    show->stepper->drawScenesAhead(host.drawScenesAhead);
    return show;
}
