// One show as every host builds it: from the options and what the host's
// platform offers, the clock (real, or virtual for an offline run), the
// window, the capture and the driver, which makes the music in the clock's
// mode. The desktop loop, the page and the tests all start here.
#pragma once
#include "app/options.h"
#include "app/show_driver.h"
#include "capture/capture_settings.h"
#include "platform/tick_clock.h"
#include "window/gl_window.h"

#include <memory>
#include <optional>
#include <string>

class Capture;

// What differs from host to host.
struct ShowHost {
    // The music starts as soon as loading ends (a desktop); otherwise the
    // driver waits in readyToStart for start() (a page waits for a click).
    bool startWhenLoaded = true;
    // PNG frames are written on a worker thread; false writes each one
    // before going on (a program without threads, such as a page).
    bool writeBehind = true;
    // A live show may fill the display, or fit its window to the desktop,
    // as the options say; false keeps the size asked (a page's canvas).
    bool ownsDisplay = true;
    // Runs on a virtual clock in a hidden window even when the options ask
    // for no output (tests); offline options always do.
    bool virtualClock = false;
    // While it waits for start(), the driver draws each scene once out of
    // sight (see warmUpScenes); false leaves that out, to compare.
    bool drawScenesAhead = true;
};

// Owns the show's parts for as long as it is played; main thread only. The
// driver goes first (the music stops, then models and textures go), then
// the capture, then the window.
// The capture's settings for these options on this host, with the
// schedule's segments.
CaptureSettings captureSettings(const ShowOptions& options, const ShowHost& host = {});

class Show {
public:
    // Offline runs pretend the machine has been up for ten minutes.
    static constexpr uint32_t offlineUptimeMs = 600000;

    // Null when the show cannot be played: `error` says why, or is empty
    // when a message box already has (the window could not be made).
    static std::unique_ptr<Show> open(const ShowOptions& options, const ShowHost& host, std::string& error);
    ~Show();
    Show(const Show&) = delete;
    Show& operator=(const Show&) = delete;

    ShowDriver& driver() { return *stepper; }
    GLWindow& window() { return glWindow; }
    Capture& capture() { return *output; }
    platform::ShowClock& clock() { return showClock; }
    const ShowOptions& options() const { return showOptions; }

private:
    Show(const ShowOptions& options, const ShowHost& host, const CaptureSettings& settings);

    const ShowOptions showOptions;
    platform::ShowClock showClock;
    char title[128] = "Quorblestration 9";
    GLWindow glWindow;
    std::unique_ptr<Capture> output;
    std::optional<ShowDriver> stepper;
};
