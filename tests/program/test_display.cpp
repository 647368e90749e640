// The show on a real X server (Xvfb) of a laptop's and of a full HD size,
// with and without a window manager (openbox), and as a Wayland client of
// weston, also on a scaled (HiDPI) output: started as a viewer would, it
// must show its picture where its window belongs, show no box, and end with
// status 0 when Escape is pressed or the window closed. The show starts at
// 2000 ms, where the first retro picture fills the window for nine seconds.
#include "desktop_servers.h"
#include "picture_file.h"
#include "message_boxes.h"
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

double largestDifference(const Grid& a, const Grid& b)
{
    double worst = 0;
    for (int i = 0; i < gridX * gridY; ++i)
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(a[i][k] - b[i][k]));
    return worst;
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool inside(const Rect& outer) const
    {
        return x >= outer.x && y >= outer.y && x + width <= outer.x + outer.width &&
               y + height <= outer.y + outer.height;
    }
    Rect within(const Rect& outer) const
    {
        const int left = std::max(x, outer.x), top = std::max(y, outer.y);
        const int right = std::min(x + width, outer.x + outer.width),
                  bottom = std::min(y + height, outer.y + outer.height);
        return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
    }
};

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// The cell means of `part` of the picture, in the picture's pixels.
Grid pictureGrid(const Picture& p, const Rect& part)
{
    return cellMeans(part.width, part.height, [&](int x, int y) {
        const uint8_t* c = p.at(x + part.x, y + part.y);
        return std::array<int, 3>{c[0], c[1], c[2]};
    });
}

Grid pictureGrid(const fs::path& file)
{
    const Picture p = loadPicture(file);
    return p.rgb.empty() ? Grid{} : pictureGrid(p, {0, 0, p.w, p.h});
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
            q[0] = static_cast<uint8_t>((p & img->red_mask) >> 16);
            q[1] = static_cast<uint8_t>((p & img->green_mask) >> 8);
            q[2] = static_cast<uint8_t>(p & img->blue_mask);
        }
    XDestroyImage(img);
    return shot;
}

// The cell means of `area` of the screenshot.
Grid screenshotGrid(const Screenshot& s, const Rect& area)
{
    return cellMeans(area.width, area.height, [&](int x, int y) {
        const uint8_t* p = &s.rgb[(static_cast<size_t>(y + area.y) * s.width + x + area.x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    });
}

Grid screenshotGrid(const Screenshot& s) { return screenshotGrid(s, {0, 0, s.width, s.height}); }

// Where on the screenshot an area of `width` x `height` looks most like
// `expected`, for a window the compositor placed where it chose. Sums over
// a summed-area table make every candidate position cheap.
std::pair<Rect, double> bestMatch(const Screenshot& s, int width, int height, const Grid& expected)
{
    const size_t stride = static_cast<size_t>(s.width) + 1;
    std::vector<std::array<uint32_t, 3>> sums(stride * (s.height + 1));
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int k = 0; k < 3; ++k)
                sums[(y + 1) * stride + x + 1][k] = s.rgb[(static_cast<size_t>(y) * s.width + x) * 3 + k] +
                                                    sums[y * stride + x + 1][k] + sums[(y + 1) * stride + x][k] -
                                                    sums[y * stride + x][k];
    const auto mean = [&](int x0, int y0, int x1, int y1, int k) {
        const double total = double(sums[y1 * stride + x1][k]) - sums[y0 * stride + x1][k] - sums[y1 * stride + x0][k] +
                             sums[y0 * stride + x0][k];
        return total / (static_cast<double>(x1 - x0) * (y1 - y0));
    };
    std::pair<Rect, double> best{{}, 1e9};
    for (int top = 0; top + height <= s.height; ++top)
        for (int left = 0; left + width <= s.width; ++left) {
            double worst = 0;
            for (int i = 0; i < gridX * gridY && worst < best.second; ++i) {
                const int cx = i % gridX, cy = i / gridX;
                const int x0 = left + cx * width / gridX, x1 = left + (cx + 1) * width / gridX;
                const int y0 = top + cy * height / gridY, y1 = top + (cy + 1) * height / gridY;
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(mean(x0, y0, x1, y1, k) - expected[i][k]));
            }
            if (worst < best.second)
                best = {{left, top, width, height}, worst};
        }
    return best;
}

void savePng(const Screenshot& s, const fs::path& file)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(s.rgb.data()), s.width, s.height, 24,
                                                              s.width * 3, SDL_PIXELFORMAT_RGB24);
    if (surface) {
        IMG_SavePNG(surface, file.c_str());
        SDL_FreeSurface(surface);
    }
}

// Screens are kept for a person to look at: every one in $Q9_SHOT_DIR when
// that is set, else only those of a failed test, in the temporary folder.
fs::path keepScreen(const Screenshot& s, const std::string& name, bool failed)
{
    const char* dir = std::getenv("Q9_SHOT_DIR");
    if (!failed && !dir)
        return {};
    const fs::path file = (dir ? fs::path(dir) : fs::temp_directory_path()) / ("q9_display_" + name + ".png");
    savePng(s, file);
    return file;
}

// Mean absolute difference per colour channel (0..255) between `area` of
// the screenshot and a picture of the same size; 255 when the sizes differ.
double meanDifference(const Screenshot& s, const Rect& area, const Picture& p)
{
    if (p.w != area.width || p.h != area.height || !area.inside({0, 0, s.width, s.height}))
        return 255;
    uint64_t sum = 0;
    for (int y = 0; y < p.h; ++y) {
        const uint8_t* a = &s.rgb[(static_cast<size_t>(y + area.y) * s.width + area.x) * 3];
        const uint8_t* b = p.at(0, y);
        for (int i = 0; i < p.w * 3; ++i)
            sum += static_cast<uint64_t>(std::abs(a[i] - b[i]));
    }
    return static_cast<double>(sum) / (static_cast<double>(p.w) * p.h * 3);
}

// The picture enlarged twice each way with bilinear filtering, as a
// compositor shows a surface drawn at half the output's pixels.
Picture enlargedTwice(const Picture& p)
{
    Picture out;
    out.w = p.w * 2;
    out.h = p.h * 2;
    out.rgb.resize(static_cast<size_t>(out.w) * out.h * 3);
    // Output pixel centre x + 0.5 lies at (x + 0.5) / 2 in the source: a
    // quarter of a source pixel from the nearest centre.
    const auto taps = [](int x, int size, int& near, int& far) {
        near = x / 2;
        far = std::clamp(x % 2 == 0 ? near - 1 : near + 1, 0, size - 1);
    };
    for (int y = 0; y < out.h; ++y) {
        int y0 = 0, y1 = 0;
        taps(y, p.h, y0, y1);
        for (int x = 0; x < out.w; ++x) {
            int x0 = 0, x1 = 0;
            taps(x, p.w, x0, x1);
            uint8_t* o = &out.rgb[(static_cast<size_t>(y) * out.w + x) * 3];
            for (int k = 0; k < 3; ++k) {
                const double v =
                    9.0 * p.at(x0, y0)[k] + 3.0 * p.at(x1, y0)[k] + 3.0 * p.at(x0, y1)[k] + p.at(x1, y1)[k];
                o[k] = static_cast<uint8_t>(v / 16.0 + 0.5);
            }
        }
    }
    return out;
}

// The show's offline frame at show time 2000 ms (the first retro picture)
// at `width` x `height` pixels, drawn by the offscreen driver unless `env`
// says otherwise; empty when none was written.
Picture offlineFrame(int width, int height, const std::vector<std::string>& env = {})
{
    const fs::path dir = fs::temp_directory_path() / ("q9_display_frames_" + std::to_string(width) + "x" +
                                                      std::to_string(height) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Picture frame;
    {
        ShowChild run({"--frames=" + dir.string(), "--fps=1", "--start=2000", "--width=" + std::to_string(width),
                       "--height=" + std::to_string(height)},
                      env);
        // Two frames are written at a time: once the third is begun, the
        // first is complete. The rest of the show is not needed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (run.started() && !run.exited() && !fs::exists(dir / "frame_000002.png") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (fs::exists(dir / "frame_000002.png") || run.exited())
            frame = loadPicture(dir / "frame_000000.png");
    }
    fs::remove_all(dir);
    return frame;
}

// The place within `reach` pixels of `guess` where the screenshot is
// closest to the picture, for a window whose position the compositor chose
// and a coarse search only estimated.
Rect alignedWith(const Screenshot& s, const Rect& guess, const Picture& p, int reach = 3)
{
    Rect best = guess;
    double bestDifference = 1e9;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const Rect r{guess.x + dx, guess.y + dy, guess.width, guess.height};
            const double d = meanDifference(s, r, p);
            if (d < bestDifference) {
                best = r;
                bestDifference = d;
            }
        }
    return best;
}

// A viewable window of the show's class: its client area and, under a
// window manager, the frame around it (else the client area again), both
// in root coordinates.
struct ShowWindow {
    Window id;
    Rect client, frame;
};

Rect rootGeometry(Display* dpy, Window w)
{
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(dpy, w, &root, &x, &y, &width, &height, &border, &depth))
        return {};
    XTranslateCoordinates(dpy, w, root, 0, 0, &x, &y, &child);
    const int b = static_cast<int>(border);
    return {x - b, y - b, static_cast<int>(width) + 2 * b, static_cast<int>(height) + 2 * b};
}

// The ancestor of `w` that is a child of the root: a window manager's frame.
Window topLevel(Display* dpy, Window w)
{
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
            return w;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return w;
        w = parent;
    }
}

bool isShows(Display* dpy, Window w)
{
    XClassHint hint{};
    if (!XGetClassHint(dpy, w, &hint))
        return false;
    const bool ours = hint.res_class && std::string(hint.res_class) == "quorblestration9";
    XFree(hint.res_name);
    XFree(hint.res_class);
    XWindowAttributes a{};
    return ours && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

void findShowWindows(Display* dpy, Window under, std::vector<ShowWindow>& out)
{
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, under, &rootReturn, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        if (isShows(dpy, children[i]))
            out.push_back({children[i], rootGeometry(dpy, children[i]), rootGeometry(dpy, topLevel(dpy, children[i]))});
        else
            findShowWindows(dpy, children[i], out);
    }
    if (children)
        XFree(children);
}

std::vector<ShowWindow> showWindows(Display* dpy)
{
    std::vector<ShowWindow> out;
    findShowWindows(dpy, DefaultRootWindow(dpy), out);
    return out;
}

// A window manager claims the screen by naming its check window on the root.
bool windowManagerRuns(Display* dpy)
{
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, AnyPropertyType, &type,
                                          &format, &items, &after, &data) == 0 &&
                       items == 1;
    if (data)
        XFree(data);
    return found;
}

// Openbox on the server once it has claimed the screen; null when it did not.
std::unique_ptr<OpenboxSession> startOpenbox(const XvfbServer& server, Display* dpy)
{
    auto wm = std::make_unique<OpenboxSession>(server.display());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (wm->running() && !windowManagerRuns(dpy) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return windowManagerRuns(dpy) ? std::move(wm) : nullptr;
}

// Asks the window manager to close the window, as its close button does;
// it passes the request on to the show as WM_DELETE_WINDOW.
void closeThroughWindowManager(Display* dpy, Window w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2; // from a pager or taskbar, which a WM always obeys
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
}

void pressEscape(const XvfbServer& server)
{
    std::system(("DISPLAY=" + server.display() + " xdotool key Escape").c_str());
}

// The screen as it was when `difference(shot)` first fell below 16, or the
// last one grabbed, for as long as loading takes.
struct Watched {
    Screenshot shot;
    double difference = 1e9;
    bool shown() const { return difference < 16; }
};

template <class Difference>
Watched watchForPicture(ShowChild& show, Display* dpy, Difference difference)
{
    Watched w;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!show.exited() && std::chrono::steady_clock::now() < deadline) {
        w.shot = grabRoot(dpy);
        w.difference = difference(w.shot);
        if (w.shown())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return w;
}

const fs::path firstPictureFile = fs::path(Q9_RUN_DIR) / "data/c64_1.jpg";
Grid firstPicture() { return pictureGrid(firstPictureFile); }

// How far the part of the window on the screen is from showing that part
// of the picture stretched over its client area: a window that runs off
// the screen is still seen, and its placement then judged.
double visibleDifference(const Screenshot& shot, const Picture& picture, const Rect& client)
{
    const Rect visible = client.within({0, 0, shot.width, shot.height});
    if (visible.width < gridX * 2 || visible.height < gridY * 2 || picture.rgb.empty())
        return 1e9;
    const Rect part{(visible.x - client.x) * picture.w / client.width,
                    (visible.y - client.y) * picture.h / client.height, visible.width * picture.w / client.width,
                    visible.height * picture.h / client.height};
    return largestDifference(screenshotGrid(shot, visible), pictureGrid(picture, part));
}

using DisplayPtr = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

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
