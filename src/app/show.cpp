#include "app/show.h"

#include "app/data_folder.h"
#include "app/loading_sequence.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "app/show_assets.h"
#include "app/show_timer.h"
#include "audio/music.h"
#include "capture/capture.h"
#include "platform/tick_clock.h"
#include "window/gl_window.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace {
// Offline runs pretend the machine has been up for ten minutes.
constexpr uint32_t offlineUptimeMs = 600000;

// Makes the folder and any missing parents; fine when it exists.
bool makeFolder(const std::string& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return std::filesystem::is_directory(dir, ec);
}

// Help, version and unusable options are answered without a window; the
// status to return then, or nothing when the show is to be played.
// Also enters the data root, so that every asset keeps its relative name.
std::optional<int> answerWithoutShow(ShowOptions& options, const std::string& command)
{
    for (const std::string& arg : options.unknown)
        std::fprintf(stderr, "quorblestration9: unknown option '%s' ignored (see --help)\n", arg.c_str());
    if (options.help) {
        std::fputs(usageText(command).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("Quorblestration 9 %s\n", Q9_VERSION);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s: %s\nTry 'quorblestration9 --help'.\n", command.c_str(), options.error.c_str());
        return 1;
    }
    std::string error;
    if (!enterDataRoot(options, error)) {
        std::fprintf(stderr, "quorblestration9: %s\n", error.c_str());
        return 1;
    }
    if (!Capture::driverCanDraw(options, error)) {
        std::fprintf(stderr, "%s: %s\n", command.c_str(), error.c_str());
        return 1;
    }
    if (!options.framesDir.empty() && !makeFolder(options.framesDir)) {
        std::fprintf(stderr, "%s: cannot create the folder '%s'\n", command.c_str(), options.framesDir.c_str());
        return 1;
    }
    return std::nullopt;
}

// Loads behind the loading screen, starts the music and the show clock,
// and plays until the show ends (true) or is stopped (false).
bool playShow(GLWindow& window, ShowAssets& assets, platform::ShowClock& clock, Capture& capture,
              const ShowOptions& options)
{
    char loadingCaption[128] = "Loading Quorblestration 9";
    loadShowAssets(window, assets, loadingCaption, window.width(), window.height(), capture.loadingTimeline());
    capture.setPhase(Capture::Phase::between);
    window.presentAndPump();
    window.startMusic("vemo.ogg", static_cast<float>(options.startMs / 1000.0));
    ShowTimer timer(clock, options.startMs);
    capture.musicStarted(clock.ticks() - options.startMs);
    capture.setPhase(Capture::Phase::loading);
    if (finishLoadingScreen(window, assets) != 0)
        clock.sleep(2000); // keeps the warning readable; the show clock runs on
    capture.setPhase(Capture::Phase::show);
    return runMainLoop(window, assets, clock, timer) == LoopEnd::showEnded;
}
} // namespace

int runShow(const std::vector<std::string>& args)
{
    char title[128] = "Quorblestration 9";
    ShowOptions options = scanArguments(args);
    const std::string command = args.empty() ? "quorblestration9" : args.front();
    if (const std::optional<int> status = answerWithoutShow(options, command))
        return *status;

    const bool offline = options.offline();
    platform::ShowClock clock = offline ? platform::ShowClock::virtualAt(offlineUptimeMs) : platform::ShowClock::real();
    setMusicOffline(offline ? &clock : nullptr);
    GLWindow window(Capture::drawnSize(options.width, options), Capture::drawnSize(options.height, options), 32,
                    offline ? false : options.fullscreen, title, offline, !offline && !options.sizeGiven);
    if (!window.isReady())
        return 1; // the box has said why; an invisible show helps nobody

    std::string error;
    const std::unique_ptr<Capture> capture = Capture::open(options, clock, error);
    if (!capture) {
        std::fprintf(stderr, "%s: %s\n", command.c_str(), error.c_str());
        return 1;
    }
    window.setFrameSink(capture.get());

    bool written = true;
    {
        ShowAssets assets;
        const bool ended = playShow(window, assets, clock, *capture, options);
        written = capture->finish(ended, window, error);
        shutdownMusic(); // the audio thread stops before anything it reads is freed
    } // models, then textures, in reverse load order
    window.setFrameSink(nullptr);
    setMusicOffline(nullptr);
    if (!written) {
        std::fprintf(stderr, "%s: %s\n", command.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
