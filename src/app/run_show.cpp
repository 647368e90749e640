#include "app/run_show.h"

#include "app/data_folder.h"
#include "app/options.h"
#include "app/show.h"
#include "capture/capture.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace {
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
    if (!Capture::driverCanDraw(captureSettings(options), error)) {
        std::fprintf(stderr, "%s: %s\n", command.c_str(), error.c_str());
        return 1;
    }
    if (!options.framesDir.empty() && !makeFolder(options.framesDir)) {
        std::fprintf(stderr, "%s: cannot create the folder '%s'\n", command.c_str(), options.framesDir.c_str());
        return 1;
    }
    return std::nullopt;
}

} // namespace

int runShow(const std::vector<std::string>& args)
{
    ShowOptions options = scanArguments(args);
    const std::string command = args.empty() ? "quorblestration9" : args.front();
    if (const std::optional<int> status = answerWithoutShow(options, command))
        return *status;

    std::string error;
    const std::unique_ptr<Show> show = Show::open(options, ShowHost{}, error);
    if (!show) {
        if (!error.empty())
            std::fprintf(stderr, "%s: %s\n", command.c_str(), error.c_str());
        return 1; // without a window the box has said why; an invisible show helps nobody
    }
    ShowDriver& driver = show->driver();
    while (driver.step() != ShowDriver::State::finished) {
        if (driver.idle())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!driver.failure().empty())
        std::fprintf(stderr, "%s: %s\n", command.c_str(), driver.failure().c_str());
    return driver.exitStatus();
}
