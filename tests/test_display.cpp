// The show on a real X server (Xvfb) of a laptop's and of a full HD size,
// started as a viewer would: it must fill the screen, show no box, and end
// with status 0 when Escape is pressed. The show starts at 2000 ms,
// where the first retro picture fills the screen for nine seconds.
#include "picture_file.h"
#include "show_boxes.h"
#include "show_process.h"
#include "xvfb_server.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
namespace fs = std::filesystem;

// The screen is summarised as a 4 x 3 grid of mean colours, so scaling and JPEG noise average out
// and only the picture's layout is compared.
constexpr int gridX = 4, gridY = 3;
using Grid = std::array<std::array<double, 3>, gridX * gridY>;

// Mean colour of each cell of a gridX x gridY grid; `at` gives 0..255 RGB.
template <class At>
Grid cellMeans(int w, int h, At at)
{
    Grid g{};
    std::array<int, gridX * gridY> count{};
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2) {
            // Row and column are scaled into the grid; at 1366 x 768, pixel (700, 400) gives row
            // 400*3/768 = 1 and column 700*4/1366 = 2, so cell 1*4+2 = 6. Only every second pixel
            // in each direction is sampled.
            const int cell = (y * gridY / h) * gridX + x * gridX / w;
            const std::array<int, 3> c = at(x, y);
            for (int k = 0; k < 3; ++k)
                g[cell][k] += c[k];
            ++count[cell];
        }
    for (int i = 0; i < gridX * gridY; ++i)
        for (int k = 0; k < 3; ++k)
            g[i][k] /= std::max(count[i], 1);
    return g;
}

// Biggest absolute gap over all 36 channel means (12 cells x 3), on the same 0..255 scale as the
// colours.
double largestDifference(const Grid& a, const Grid& b)
{
    double worst = 0;
    for (int i = 0; i < gridX * gridY; ++i)
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(a[i][k] - b[i][k]));
    return worst;
}

Grid pictureGrid(const fs::path& file)
{
    const Picture p = loadPicture(file);
    // A picture that fails to load gives an all-zero grid, which only a black screen would match.
    if (p.rgb.empty())
        return {};
    return cellMeans(p.w, p.h, [&](int x, int y) {
        const uint8_t* c = p.at(x, y);
        return std::array<int, 3>{c[0], c[1], c[2]};
    });
}

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Screenshot grabRoot(Display* dpy)
{
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes attrs{};
    XGetWindowAttributes(dpy, root, &attrs);
    Screenshot shot;
    // The whole root window is read; on failure the shot stays 0 x 0, and the later size
    // assertions report it.
    XImage* img = XGetImage(dpy, root, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    if (!img)
        return shot;
    shot.width = attrs.width;
    shot.height = attrs.height;
    shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            uint8_t* q = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
            // The masked pixel is taken as red in bits 16..23, green in 8..15 and blue in 0..7.
            q[0] = static_cast<uint8_t>((p & img->red_mask) >> 16);
            q[1] = static_cast<uint8_t>((p & img->green_mask) >> 8);
            q[2] = static_cast<uint8_t>(p & img->blue_mask);
        }
    XDestroyImage(img);
    return shot;
}

Grid screenshotGrid(const Screenshot& s)
{
    return cellMeans(s.width, s.height, [&](int x, int y) {
        const uint8_t* p = &s.rgb[(static_cast<size_t>(y) * s.width + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    });
}

void savePng(const Screenshot& s, const fs::path& file)
{
    // SDL wraps the packed RGB buffer without copying it (pitch is width*3), so `s` must outlive
    // the surface; the cast is only for SDL's signature, and saving just reads the pixels.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(s.rgb.data()), s.width, s.height, 24,
                                                              s.width * 3, SDL_PIXELFORMAT_RGB24);
    if (surface) {
        IMG_SavePNG(surface, file.c_str());
        SDL_FreeSurface(surface);
    }
}

// The top-level windows whose class is the show's, with their geometry.
struct Placed {
    int x, y, width, height;
};
std::vector<Placed> showWindows(Display* dpy)
{
    std::vector<Placed> out;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Top-level windows are the root's direct children; with no window manager reparenting them,
    // the show's window is one of them.
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &rootReturn, &parent, &children, &count))
        return out;
    for (unsigned i = 0; i < count; ++i) {
        XClassHint hint{};
        if (!XGetClassHint(dpy, children[i], &hint))
            continue;
        const bool ours = hint.res_class && std::string(hint.res_class) == "quorblestration9";
        XFree(hint.res_name);
        XFree(hint.res_class);
        XWindowAttributes a{};
        // Only mapped, viewable windows of the show's class are kept, with their geometry relative
        // to the root.
        if (ours && XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
            out.push_back({a.x, a.y, a.width, a.height});
    }
    if (children)
        XFree(children);
    return out;
}

struct DisplayCase {
    const char* name;
    int width, height;  // the X server's screen
    const char* window; // "" for a plain run, or "--window"
    const char* notice; // the line on stderr, or "" when the mode asked for was had
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class RealDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(RealDisplay, PlainRunFillsTheScreenAndEscapeEndsIt)
{
    // PrintTo makes gtest name a failing case by its name field instead of dumping the struct's
    // bytes.
    const DisplayCase& c = GetParam();
    if (!commandExists("Xvfb") || !commandExists("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool (./bootstrap.sh test installs them)";
    XvfbServer server(c.width, c.height);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    // The connection is closed by XCloseDisplay on every way out of the test, failed assertions
    // included.
    std::unique_ptr<Display, decltype(&XCloseDisplay)> dpy(XOpenDisplay(server.display().c_str()), XCloseDisplay);
    ASSERT_TRUE(dpy) << server.display();

    std::vector<std::string> args{"--start=2000"};
    // "--window" goes before "--start=2000"; an empty string adds nothing.
    if (*c.window)
        args.insert(args.begin(), c.window);
    // SDL_VIDEODRIVER=x11 makes SDL use the X server Xvfb runs, named by DISPLAY.
    ShowChild show(args, {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY"});
    ASSERT_TRUE(show.started());

    // Wait, as long as loading takes, for the picture to fill the screen.
    const Grid expected = pictureGrid(fs::path(Q9_RUN_DIR) / "data/c64_1.jpg");
    Screenshot shot;
    // Starts huge, so if the loop never takes a screenshot the check below still fails.
    double difference = 1e9;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    // Polls every 200 ms until the screen matches, the show exits on its own, or three minutes
    // pass.
    while (!show.exited() && std::chrono::steady_clock::now() < deadline) {
        shot = grabRoot(dpy.get());
        difference = largestDifference(screenshotGrid(shot), expected);
        // Every channel mean within 16 of the picture's counts as the picture filling the screen.
        if (difference < 16)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::vector<Placed> windows;
    // The windows are listed before Escape, while the show's window is still mapped.
    if (!show.exited()) {
        windows = showWindows(dpy.get());
        std::system(("DISPLAY=" + server.display() + " xdotool key Escape").c_str());
    }
    // True only if the child ended within a minute of the Escape.
    const bool exited = show.waitFor(std::chrono::minutes(1));
    const std::string err = show.err();

    // The root is the Xvfb screen, so a shot of any other size means grabRoot failed.
    ASSERT_EQ(shot.width, c.width);
    ASSERT_EQ(shot.height, c.height);
    if (difference >= 16) {
        // The last screenshot is kept as a PNG named after the case, for looking at after a
        // failure.
        const fs::path keep = fs::temp_directory_path() / ("q9_display_" + std::string(c.name) + ".png");
        savePng(shot, keep);
        ADD_FAILURE() << "the screen never showed the picture filling it (off by " << difference << "); last screen in "
                      << keep << "\n" << err;
    }
    // ASSERT, not EXPECT: with no window, windows[0] below would be out of range.
    ASSERT_EQ(windows.size(), 1u) << err;
    EXPECT_EQ(windows[0].x, 0);
    EXPECT_EQ(windows[0].y, 0);
    EXPECT_EQ(windows[0].width, c.width);
    EXPECT_EQ(windows[0].height, c.height);
    ASSERT_TRUE(exited) << "Escape did not end the show";
    EXPECT_EQ(show.status(), 0) << "the show crashed or failed\n" << err;
    EXPECT_TRUE(boxesIn(err).empty()) << err;
    // A case with a notice wants exactly that one line on stderr and nothing else.
    if (*c.notice)
        EXPECT_EQ(err, std::string(c.notice) + "\n");
    else
        EXPECT_EQ(err.find("playing full screen"), std::string::npos) << err;
}

// The name lambda makes the case names the test names, as in RealDisplay/laptop1366x768.
INSTANTIATE_TEST_SUITE_P(
    Screens, RealDisplay,
    ::testing::Values(
        DisplayCase{"laptop1366x768", 1366, 768, "",
                    "quorblestration9: the display has no 1920 \u00d7 1080 mode; playing full screen at 1366 \u00d7 768"},
        DisplayCase{"fullHd1920x1080", 1920, 1080, "", ""},
        // No window manager draws a frame here: the largest 16:9 client area
        // that fits is the whole screen.
        DisplayCase{"laptopWindowFits", 1366, 768, "--window", ""}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

} // namespace
