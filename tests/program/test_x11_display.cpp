// The show on a real X server (Xvfb) of a laptop's and of a full HD size,
// with and without a window manager (openbox): started as a viewer would,
// it must show its picture where its window belongs, show no box, and end
// with status 0 when Escape is pressed or the window closed. The show
// starts at 2000 ms, where the first retro picture fills the window for
// nine seconds.
#include "message_boxes.h"
#include "x11_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
using namespace screen_tests;

// Where the show's window must be once the picture shows.
enum class Placement {
    fillsScreen, // the client area is the whole screen
    fitsScreen,  // the largest 16:9 client area whose frame fits the screen
    keepsSize,   // the client area is the size asked for; its frame fits the screen
};
enum class Ending { escape, windowManagerClose };

struct DisplayCase {
    const char* name;
    int width, height;                // the X server's screen
    bool managed;                     // openbox manages the screen
    std::vector<std::string> options; // besides --start
    Placement placement;
    int clientWidth, clientHeight; // for keepsSize
    Ending ending;
    const char* notice; // the line on stderr, or "" when the mode asked for was had
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

void expectPlacement(const DisplayCase& c, const ShowWindow& w)
{
    const Rect screen{0, 0, c.width, c.height};
    SCOPED_TRACE(::testing::Message() << "client " << w.client << ", frame " << w.frame);
    EXPECT_TRUE(w.frame.inside(screen)) << "the window runs off the screen";
    EXPECT_TRUE(w.client.inside(w.frame));
    switch (c.placement) {
    case Placement::fillsScreen:
        EXPECT_EQ(w.client.x, 0);
        EXPECT_EQ(w.client.y, 0);
        EXPECT_EQ(w.client.width, c.width);
        EXPECT_EQ(w.client.height, c.height);
        break;
    case Placement::fitsScreen:
        // Rounded down to whole pixels in one direction only.
        EXPECT_LT(std::abs(w.client.width * 9 - w.client.height * 16), 16) << "not 16:9";
        EXPECT_TRUE(w.frame.width == c.width || w.frame.height == c.height) << "fills the screen in neither direction";
        break;
    case Placement::keepsSize:
        EXPECT_EQ(w.client.width, c.clientWidth);
        EXPECT_EQ(w.client.height, c.clientHeight);
        break;
    }
}

class RealDisplay : public ::testing::TestWithParam<DisplayCase> {};

// The show started as a viewer would: the picture shows where the window
// belongs, no box appears, and Escape or the window manager's close ends
// it with status 0.
TEST_P(RealDisplay, PlaysInPlaceAndEndsAsAsked)
{
    const DisplayCase& c = GetParam();
    if (!commandExists("Xvfb") || !commandExists("xdotool") || (c.managed && !commandExists("openbox")))
        GTEST_SKIP() << "needs Xvfb, xdotool and openbox (./bootstrap.sh test installs them)";
    XvfbServer server(c.width, c.height);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    DisplayPtr dpy(XOpenDisplay(server.display().c_str()), XCloseDisplay);
    ASSERT_TRUE(dpy) << server.display();
    std::unique_ptr<OpenboxSession> wm;
    if (c.managed) {
        wm = startOpenbox(server, dpy.get());
        ASSERT_TRUE(wm) << "openbox did not start";
    }

    std::vector<std::string> args = c.options;
    args.push_back("--start=2000");
    ShowChild show(args, {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY"});
    ASSERT_TRUE(show.started());

    const Picture picture = loadPicture(firstPictureFile);
    const Watched seen = watchForPicture(show, dpy.get(), [&](const Screenshot& shot) {
        const std::vector<ShowWindow> windows = showWindows(dpy.get());
        return windows.size() == 1 ? visibleDifference(shot, picture, windows[0].client) : 1e9;
    });
    const std::vector<ShowWindow> windows = show.exited() ? std::vector<ShowWindow>{} : showWindows(dpy.get());
    if (!show.exited()) {
        if (c.ending == Ending::escape)
            pressEscape(server);
        else if (!windows.empty())
            closeThroughWindowManager(dpy.get(), windows[0].id);
    }
    const bool exited = show.waitFor(std::chrono::minutes(1));
    const std::string err = show.err();

    ASSERT_EQ(seen.shot.width, c.width);
    ASSERT_EQ(seen.shot.height, c.height);
    const fs::path keep = keepScreen(seen.shot, c.name, !seen.shown());
    EXPECT_TRUE(seen.shown()) << "the window never showed the picture (off by " << seen.difference
                              << "); last screen in " << keep << "\n"
                              << err;
    ASSERT_EQ(windows.size(), 1u) << err;
    expectPlacement(c, windows[0]);
    ASSERT_TRUE(exited) << (c.ending == Ending::escape ? "Escape" : "closing the window") << " did not end the show";
    EXPECT_EQ(show.status(), 0) << "the show crashed or failed\n" << err;
    EXPECT_TRUE(boxesIn(err).empty()) << err;
    if (*c.notice)
        EXPECT_EQ(err, std::string(c.notice) + "\n");
    else
        EXPECT_EQ(err.find("playing full screen"), std::string::npos) << err;
}

const char* const laptopNotice =
    "quorblestration9: the display has no 1920 \u00d7 1080 mode; playing full screen at 1366 \u00d7 768";

INSTANTIATE_TEST_SUITE_P(
    Screens, RealDisplay,
    ::testing::Values(
        DisplayCase{"laptop1366x768", 1366, 768, false, {}, Placement::fillsScreen, 0, 0, Ending::escape, laptopNotice},
        DisplayCase{"fullHd1920x1080", 1920, 1080, false, {}, Placement::fillsScreen, 0, 0, Ending::escape, ""},
        // No window manager draws a frame here: the largest 16:9 client area
        // that fits is the whole screen.
        DisplayCase{
            "laptopWindowFits", 1366, 768, false, {"--window"}, Placement::fillsScreen, 0, 0, Ending::escape, ""},
        // Openbox frames the window only after it is shown; the frame has to
        // fit as well.
        DisplayCase{"managedWindowFits",
                    1366,
                    768,
                    true,
                    {"--window"},
                    Placement::fitsScreen,
                    0,
                    0,
                    Ending::windowManagerClose,
                    ""},
        DisplayCase{"managedGivenSize",
                    1366,
                    768,
                    true,
                    {"--window", "--width=960", "--height=540"},
                    Placement::keepsSize,
                    960,
                    540,
                    Ending::escape,
                    ""},
        DisplayCase{
            "managedFullScreen", 1366, 768, true, {}, Placement::fillsScreen, 0, 0, Ending::escape, laptopNotice}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

} // namespace
