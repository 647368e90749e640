// The show on machines it was not made for: no sound card, a driver without
// shaders, window sizes from nothing to the driver's limit, and a user who
// quits at any moment. Each must end with a clear message, no crash and
// the right exit status. (No display at all is covered in test_show_process.)
#include "message_boxes.h"
#include "show_process.h"

#include "app/show.h"
#include "capture/capture.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool underAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool underAddressSanitizer = false;
#endif

const char* const offline = "--window --width=32 --height=18 --fps=1 --benchmark";

struct EnvironmentCase {
    const char* name;
    std::string args;
    const char* env;
    int status;
    std::vector<ShownBox> boxes; // a CG-Error box is compared on its first line
    const char* stderrHas;       // a diagnostic line beside the boxes, or ""
    double minSeconds;           // a live run that must have played to its end
    bool fullShow;               // an offline run that must reach its end report
};

void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.name; }

class Hostile : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(Hostile, EndsWithAClearMessageAndTheRightStatus)
{
    const EnvironmentCase& c = GetParam();
    if (underAddressSanitizer && c.args.find("16384 ") != std::string::npos)
        GTEST_SKIP() << "the sanitizer build leaves this minute of software rendering to the plain suite";
    const auto began = std::chrono::steady_clock::now();
    const ShowRun r = runShowProcess(c.args, c.env);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_NE(r.status, -1) << "the show crashed\n" << r.err;
    EXPECT_EQ(r.status, c.status) << r.err;

    std::vector<ShownBox> boxes = boxesIn(r.err);
    for (ShownBox& b : boxes)
        if (b.caption == "CG-Error")
            b.text = b.text.substr(0, b.text.find('\n'));
    EXPECT_EQ(boxes, c.boxes) << r.err;
    if (*c.stderrHas) {
        EXPECT_NE(r.err.find(c.stderrHas), std::string::npos) << r.err;
    }
    EXPECT_GE(seconds, c.minSeconds) << "a live run from 84 s must play its last 2 s";
    if (c.fullShow) {
        EXPECT_NE(r.out.find("Quorblestration 9 benchmark"), std::string::npos) << r.out << r.err;
    }
}

const std::vector<ShownBox> noBoxes;
const ShownBox noGlsl{"CG-Error", "The OpenGL driver does not offer GLSL 1.20."};

INSTANTIATE_TEST_SUITE_P(
    Environments, Hostile,
    ::testing::Values(
        // Music needs an output device; without one the show plays silent.
        EnvironmentCase{"noAudioDevice",
                        "--window --width=32 --height=18 --start=84000",
                        "SDL_AUDIODRIVER=q9-none",
                        0,
                        {{"BASS", "BASS error"},
                         {"BASS", "BASS error, file not found?"},
                         {"BASS", "BASS error, can not play stream?"}},
                        "",
                        2.0,
                        false},
        // Mesa's overrides stand in for old drivers. OpenGL 1.4 still gets a
        // context and the loading screen; the shader setup then says why it stops.
        EnvironmentCase{
            "openGl14", offline, "MESA_GL_VERSION_OVERRIDE=1.4", 1, {noGlsl}, "the driver offers OpenGL 1.4", 0, false},
        EnvironmentCase{"openGl21WithoutGlsl",
                        offline,
                        "MESA_GL_VERSION_OVERRIDE=2.1 MESA_GLSL_VERSION_OVERRIDE=110",
                        1,
                        {noGlsl},
                        "with GLSL \"none\"",
                        0,
                        false},
        EnvironmentCase{"zeroSize",
                        "--window --width=0 --height=0",
                        "",
                        1,
                        {{"GLWindow::GLWindow", "Invalid window size 0 x 0: width and height must be positive"}},
                        "",
                        0,
                        false},
        EnvironmentCase{"negativeWidth",
                        "--window --width=-640 --height=360",
                        "",
                        1,
                        {{"GLWindow::GLWindow", "Invalid window size -640 x 360: width and height must be positive"}},
                        "",
                        0,
                        false},
        EnvironmentCase{"onePixel", "--window --width=1 --height=1 --fps=1 --benchmark", "", 0, noBoxes, "", 0, true},
        // The largest window the video layer makes: loading at 16384 x 16384
        // (about 4.5 GB with the render targets) and the end of the show.
        EnvironmentCase{"largest", "--window --width=16384 --height=16384 --start=86000", "", 0, noBoxes, "", 0, false},
        // One pixel more: the window itself cannot be made, which shows no box.
        EnvironmentCase{"overTheLimit", "--window --width=16385 --height=16", "", 1, noBoxes, "Window is too large", 0,
                        false}),
    [](const ::testing::TestParamInfo<EnvironmentCase>& info) { return std::string(info.param.name); });

// Quitting in process: the show's own driver and teardown, with the events
// a user makes (Escape, closing the window, a quit request) put into the
// real event queue at an exact frame. A closed
// window or quit request is handled when the next frame is presented (that
// frame is drawn, never shown); Escape is also seen by the key poll. The
// show is built as the desktop builds it, on a virtual clock at 10 frames a
// second; the events go in between the driver's steps.
enum class QuitBy { escape, windowClose, quitRequest };

struct QuitCase {
    const char* name;
    QuitBy by;
    int loadingFrame; // quit during this presented loading frame, or 0
    int showTime;     // else at the first show frame at or after this time
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

void pushQuit(QuitBy by, GLWindow& window)
{
    SDL_Event e{};
    const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(window.nativeHandle()));
    switch (by) {
    case QuitBy::escape:
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        e.key.keysym.sym = SDLK_ESCAPE;
        break;
    case QuitBy::windowClose:
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
    case QuitBy::quitRequest: e.type = SDL_QUIT; break;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

class HostileQuitInProcess : public ::testing::TestWithParam<QuitCase> {};

TEST_P(HostileQuitInProcess, EndsBeforeAnotherFrameAndTearsDown)
{
    const QuitCase& c = GetParam();
    ShowOptions options;
    options.width = 64;
    options.height = 36;
    options.fps = 10;
    options.startMs = c.loadingFrame == 0 && c.showTime > 500 ? static_cast<uint32_t>(c.showTime - 500) : 0;
    ShowHost host;
    host.virtualClock = true;
    std::string error;
    {
        const std::unique_ptr<Show> show = Show::open(options, host, error);
        ASSERT_NE(show, nullptr) << error;
        ShowDriver& driver = show->driver();
        const Capture& capture = show->capture();
        // Frames presented before the show's first, and show frames.
        auto loadingPresents = [&] { return capture.framesHanded() - capture.showFramesPresented(); };
        bool pushed = false;
        int showPresentsAtQuit = 0;
        uint32_t quitTime = 0;
        while (driver.step() != ShowDriver::State::finished) {
            if (pushed)
                continue;
            const int shown = capture.showFramesPresented();
            // The show time of the frame just presented, 100 ms a frame.
            const uint32_t lastTime = options.startMs + 100 * static_cast<uint32_t>(shown - 1);
            const bool now = c.loadingFrame > 0 ? loadingPresents() == c.loadingFrame
                                                : shown > 0 && lastTime >= static_cast<uint32_t>(c.showTime);
            if (now) {
                pushQuit(c.by, show->window());
                pushed = true;
                showPresentsAtQuit = shown;
                quitTime = lastTime;
            }
        }

        EXPECT_FALSE(driver.showEnded());
        EXPECT_EQ(driver.exitStatus(), 0);
        ASSERT_TRUE(pushed);
        EXPECT_TRUE(show->window().quitRequested() || c.by == QuitBy::escape);
        if (c.loadingFrame > 0) {
            // Loading goes on to its end; the redraw that handled the quit
            // request presented nothing (after the last one, the first show
            // frame handles it); no show frame is presented.
            EXPECT_EQ(loadingPresents(), c.loadingFrame < 36 ? 35 : 36);
            EXPECT_EQ(capture.showFramesPresented(), 0);
        } else {
            EXPECT_EQ(loadingPresents(), 36);
            EXPECT_GE(quitTime, static_cast<uint32_t>(c.showTime));
            EXPECT_LT(quitTime, static_cast<uint32_t>(c.showTime) + 100);
            EXPECT_EQ(capture.showFramesPresented(), showPresentsAtQuit) << "a frame was presented after the quit";
        }
    } // the music, models and textures, then the window, as after Escape
}

INSTANTIATE_TEST_SUITE_P(Moments, HostileQuitInProcess,
                         ::testing::Values(QuitCase{"escapeAtTheFirstLoadingFrame", QuitBy::escape, 1, 0},
                                           QuitCase{"closeMidLoading", QuitBy::windowClose, 18, 0},
                                           QuitCase{"quitOnTheLastLoadingFrame", QuitBy::quitRequest, 36, 0},
                                           QuitCase{"escapeAtTheFirstShowFrame", QuitBy::escape, 0, 0},
                                           QuitCase{"closeInTheRingTunnel", QuitBy::windowClose, 0, 30000},
                                           QuitCase{"escapeInTheShaderScene", QuitBy::escape, 0, 60000},
                                           QuitCase{"quitJustBeforeTheEnd", QuitBy::quitRequest, 0, 85800}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

// The real executable asked to quit from outside: SDL turns SIGTERM into
// the same quit request a closed window gives. An offline run writes one
// PNG per presented frame, so the test can wait for a given frame.
struct SignalCase {
    const char* name;
    const char* waitFor; // the frame file after which the signal is sent
    bool duringLoading;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class HostileQuitBySignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(HostileQuitBySignal, EndsCleanlyWithStatusZero)
{
    const SignalCase& c = GetParam();
    const fs::path dir =
        fs::temp_directory_path() / ("q9_sigterm_" + std::string(c.name) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ShowChild show({"--window", "--width=32", "--height=18", "--fps=1", "--frames=" + dir.string()});
    ASSERT_TRUE(show.started());
    const bool signalled = show.signalWhen(
        SIGTERM, [&] { return fs::exists(dir / c.waitFor); }, std::chrono::minutes(3));
    const bool exited = show.waitFor(std::chrono::minutes(3));
    const std::string err = show.err();
    int showFrames = 0;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir))
            showFrames += e.path().filename().string().rfind("frame_", 0) == 0;
    fs::remove_all(dir);

    ASSERT_TRUE(exited) << "the show did not end within 3 minutes";
    ASSERT_TRUE(signalled) << "the show ended before " << c.waitFor << " appeared\n" << err;
    EXPECT_EQ(show.status(), 0) << "ended by a signal or with another status\n" << err;
    EXPECT_EQ(err.find("wrote"), std::string::npos) << "a stopped run reported a finished one\n" << err;
    if (c.duringLoading)
        EXPECT_EQ(showFrames, 0);
    else
        EXPECT_LT(showFrames, 86) << "the show ran to its end";
    EXPECT_TRUE(boxesIn(err).empty()) << err;
}

INSTANTIATE_TEST_SUITE_P(Moments, HostileQuitBySignal,
                         ::testing::Values(SignalCase{"midLoading", "loading_05.png", true},
                                           SignalCase{"midShow", "frame_000010.png", false}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

} // namespace
