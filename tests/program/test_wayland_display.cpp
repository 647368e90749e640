// The show as a Wayland client of weston (on Xvfb), also on a scaled
// (HiDPI) output, and the choice between Wayland and X11: started as a
// viewer would, it must show its picture with the output's own pixels and
// end with status 0 when Escape is pressed. The show starts at 2000 ms,
// where the first retro picture fills the window for nine seconds.
#include "message_boxes.h"
#include "x11_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
using namespace screen_tests;

// Keys go to the X window that has the focus; on a screen without a window
// manager nobody gives it to the compositor's window but the test.
void focusTopWindow(Display* dpy)
{
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &rootReturn, &parent, &children, &count))
        return;
    for (unsigned i = count; i-- > 0;) { // the topmost comes last
        XWindowAttributes a{};
        if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable) {
            XSetInputFocus(dpy, children[i], RevertToParent, CurrentTime);
            break;
        }
    }
    if (children)
        XFree(children);
    XSync(dpy, False);
}

struct WaylandCase {
    const char* name;
    int scale;                        // of weston's 1280 x 720 output
    std::vector<std::string> options; // besides --start
    int clientWidth, clientHeight;    // in pixels; 0 x 0 when the show fills the output
    const char* notice;
};

void PrintTo(const WaylandCase& c, std::ostream* os) { *os << c.name; }

class WaylandDisplay : public ::testing::TestWithParam<WaylandCase> {};

// How the part of the screen where the show is compares with its offline
// frame at that many pixels: the same picture pixel for pixel, where a
// window drawn with fewer pixels and enlarged would blur every edge.
void expectOfflinePicture(const Screenshot& shot, const Rect& where, const WaylandCase& c)
{
    const Picture frame = offlineFrame(where.width, where.height);
    ASSERT_FALSE(frame.rgb.empty()) << "no offline frame at " << where.width << "x" << where.height;
    const Rect at = c.clientWidth == 0 ? where : alignedWith(shot, where, frame);
    const double same = meanDifference(shot, at, frame);
    EXPECT_LE(same, 1.0) << "the screen at " << at << " is not the offline frame of its size";
    if (c.scale == 1)
        return;
    // The frame drawn with half as many pixels each way and enlarged as
    // weston enlarges a scale-1 surface is off by about 4 on this picture.
    const Picture half = offlineFrame(where.width / 2, where.height / 2);
    ASSERT_FALSE(half.rgb.empty()) << "no offline frame at half the size";
    const Picture enlarged = enlargedTwice(half);
    const double blurred = meanDifference(shot, at, enlarged);
    EXPECT_GT(blurred, same + 2.0) << "the screen at " << at << " is as close to a 2x enlargement (" << blurred
                                   << ") as to the frame of its size (" << same << ")";
}

// Weston on an X server shows its one output as an X window, which the test
// reads back; the show gets no X display, and SDL has to choose Wayland. On
// a scaled output it draws with the output's pixels.
TEST_P(WaylandDisplay, PlaysAsAWaylandClientAndEscapeEndsIt)
{
    const WaylandCase& c = GetParam();
    if (!commandExists("Xvfb") || !commandExists("xdotool") || !commandExists("weston"))
        GTEST_SKIP() << "needs Xvfb, xdotool and weston (./bootstrap.sh test installs them)";
    constexpr int width = 1280, height = 720;
    XvfbServer server(width * c.scale, height * c.scale);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    DisplayPtr dpy(XOpenDisplay(server.display().c_str()), XCloseDisplay);
    ASSERT_TRUE(dpy) << server.display();
    WestonServer weston(server.display(), width, height, c.scale);
    ASSERT_TRUE(weston.ready()) << "weston did not start";
    // As on a desktop, the compositor has the keyboard before the show
    // appears, so the new surface gets it when shown.
    focusTopWindow(dpy.get());

    std::vector<std::string> args = c.options;
    args.push_back("--start=2000");
    std::vector<std::string> env = weston.clientEnvironment();
    env.insert(env.end(), {"DISPLAY", "SDL_VIDEODRIVER"});
    // Under the sanitizers: SDL 2.26's Wayland back end never releases the
    // libdecor frame it decorates the window with (nor the fontconfig set of
    // its cairo plugin), so leak checking is off for this client only.
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        env.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
    ShowChild show(args, env);
    ASSERT_TRUE(show.started());

    const Grid expected = firstPicture();
    Rect where;
    const Watched seen = watchForPicture(show, dpy.get(), [&](const Screenshot& shot) {
        if (c.clientWidth == 0) {
            where = {0, 0, shot.width, shot.height};
            return largestDifference(screenshotGrid(shot), expected);
        }
        const auto [found, difference] = bestMatch(shot, c.clientWidth, c.clientHeight, expected);
        where = found;
        return difference;
    });
    // A key pressed before weston hands the new surface the keyboard goes
    // nowhere; a viewer would press again.
    bool exited = show.exited();
    for (int press = 0; press < 5 && !exited; ++press) {
        focusTopWindow(dpy.get());
        pressEscape(server);
        exited = show.waitFor(std::chrono::seconds(press < 4 ? 3 : 60));
    }
    const std::string err = show.err();

    const fs::path keep = keepScreen(seen.shot, std::string("wayland_") + c.name, !seen.shown());
    EXPECT_TRUE(seen.shown()) << "the output never showed the picture (off by " << seen.difference << " at " << where
                              << "); last screen in " << keep << "\n"
                              << err;
    if (c.clientWidth != 0 && seen.shown()) {
        EXPECT_GE(where.y, 20 * c.scale) << "no room for the window's title bar above " << where;
    }
    ASSERT_TRUE(exited) << "Escape did not end the show";
    EXPECT_EQ(show.status(), 0) << "the show crashed or failed\n" << err;
    EXPECT_TRUE(boxesIn(err).empty()) << err;
    EXPECT_EQ(err, *c.notice ? std::string(c.notice) + "\n" : "");
    if (seen.shown())
        expectOfflinePicture(seen.shot, where, c);
}

INSTANTIATE_TEST_SUITE_P(
    Weston, WaylandDisplay,
    ::testing::Values(
        WaylandCase{"window", 1, {"--window", "--width=960", "--height=540"}, 960, 540, ""},
        // SDL cannot read libdecor's frame: the default window leaves room
        // for a title bar of up to 48 px: 1280 x (720 - 48) at 16:9.
        WaylandCase{"defaultWindow", 1, {"--window"}, 1194, 672, ""},
        WaylandCase{
            "fullScreen",
            1,
            {},
            0,
            0,
            "quorblestration9: the display has no 1920 \u00d7 1080 mode; playing full screen at 1280 \u00d7 720"},
        // At scale 2 sizes are in the desktop's units, drawn with twice as
        // many pixels each way.
        WaylandCase{"windowScale2", 2, {"--window", "--width=960", "--height=540"}, 1920, 1080, ""},
        WaylandCase{
            "fullScreenScale2",
            2,
            {},
            0,
            0,
            "quorblestration9: the display has no 1920 \u00d7 1080 mode; playing full screen at 1280 \u00d7 720 "
            "(2560 \u00d7 1440 pixels)"},
        // The desktop's own size is no mode switch, and nothing to say.
        WaylandCase{"fullScreenDesktopSizeScale2", 2, {"--width=1280", "--height=720"}, 0, 0, ""}),
    [](const ::testing::TestParamInfo<WaylandCase>& info) { return std::string(info.param.name); });

// Offline frames are drawn in a hidden window at exactly the size asked
// for, whatever the desktop's scale: on a scaled Wayland output (the only
// display there is) they are the offscreen driver's frames.
TEST(WaylandDisplay, OfflineFramesKeepTheirSizeOnAScaledOutput)
{
    if (!commandExists("Xvfb") || !commandExists("weston"))
        GTEST_SKIP() << "needs Xvfb and weston (./bootstrap.sh test installs them)";
    XvfbServer server(1280 * 2, 720 * 2);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    WestonServer weston(server.display(), 1280, 720, 2);
    ASSERT_TRUE(weston.ready()) << "weston did not start";
    std::vector<std::string> env = weston.clientEnvironment();
    env.insert(env.end(), {"DISPLAY", "SDL_VIDEODRIVER"});

    const Picture onWayland = offlineFrame(320, 180, env);
    const Picture offscreen = offlineFrame(320, 180);
    ASSERT_EQ(onWayland.w, 320);
    ASSERT_EQ(onWayland.h, 180);
    ASSERT_EQ(offscreen.w, 320);
    const Screenshot asShot{onWayland.w, onWayland.h, onWayland.rgb};
    EXPECT_LE(meanDifference(asShot, {0, 0, 320, 180}, offscreen), 1.0);
    EXPECT_LT(largestDifference(pictureGrid(onWayland, {0, 0, 320, 180}), firstPicture()), 16);
}

// Where a viewer's desktop has both, a shown window goes to Wayland rather
// than to X11 (XWayland on a desktop, which a scaled output would
// enlarge); X11 when Wayland is not there, and wherever SDL_VIDEODRIVER
// says.
struct DriverCase {
    const char* name;
    bool waylandThere;       // WAYLAND_DISPLAY names weston's socket, else a missing one
    const char* videoDriver; // SDL_VIDEODRIVER, or null for unset
    bool onX11;
};

void PrintTo(const DriverCase& c, std::ostream* os) { *os << c.name; }

class WaylandPreference : public ::testing::TestWithParam<DriverCase> {};

TEST_P(WaylandPreference, ShownWindowGoesToWaylandWhereItCan)
{
    const DriverCase& c = GetParam();
    if (!commandExists("Xvfb") || !commandExists("weston"))
        GTEST_SKIP() << "needs Xvfb and weston (./bootstrap.sh test installs them)";
    constexpr int width = 1280, height = 720, windowWidth = 640, windowHeight = 360;
    XvfbServer server(width, height);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    DisplayPtr dpy(XOpenDisplay(server.display().c_str()), XCloseDisplay);
    ASSERT_TRUE(dpy) << server.display();
    WestonServer weston(server.display(), width, height);
    ASSERT_TRUE(weston.ready()) << "weston did not start";

    std::vector<std::string> env = weston.clientEnvironment();
    if (!c.waylandThere)
        env.push_back("WAYLAND_DISPLAY=q9-no-such-socket"); // later settings win
    env.push_back("DISPLAY=" + server.display());
    env.push_back(c.videoDriver ? std::string("SDL_VIDEODRIVER=") + c.videoDriver : "SDL_VIDEODRIVER");
    ShowChild show({"--window", "--width=" + std::to_string(windowWidth), "--height=" + std::to_string(windowHeight),
                    "--start=2000"},
                   env);
    ASSERT_TRUE(show.started());

    // An X window of the show's own, or the picture inside weston's output.
    const Picture picture = loadPicture(firstPictureFile);
    const Grid expected = firstPicture();
    bool sawX11Window = false;
    const Watched seen = watchForPicture(show, dpy.get(), [&](const Screenshot& shot) {
        const std::vector<ShowWindow> windows = showWindows(dpy.get());
        sawX11Window = sawX11Window || !windows.empty();
        if (!windows.empty())
            return visibleDifference(shot, picture, windows[0].client);
        return bestMatch(shot, windowWidth, windowHeight, expected).second;
    });
    const bool endedEarly = show.exited();

    const fs::path keep = keepScreen(seen.shot, std::string("driver_") + c.name, !seen.shown());
    ASSERT_TRUE(seen.shown()) << "the picture never showed; last screen in " << keep << "\n" << show.err();
    EXPECT_EQ(sawX11Window, c.onX11) << (c.onX11 ? "no X11 window" : "an X11 window instead of a Wayland surface");
    EXPECT_FALSE(endedEarly) << show.err();
    // Falling back says nothing.
    EXPECT_TRUE(show.err().empty()) << show.err();
}

INSTANTIATE_TEST_SUITE_P(Drivers, WaylandPreference,
                         ::testing::Values(DriverCase{"bothThere", true, nullptr, false},
                                           DriverCase{"waylandMissing", false, nullptr, true},
                                           DriverCase{"viewerChoosesX11", true, "x11", true}),
                         [](const ::testing::TestParamInfo<DriverCase>& info) { return std::string(info.param.name); });

} // namespace
