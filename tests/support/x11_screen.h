// What the display tests share: pictures of the screen of a real X server
// (Xvfb, on which weston shows its output as a window too) read back with
// Xlib and compared with the show's pictures cell by cell, the show's
// windows on it, openbox, and the keys and requests a viewer sends.
#pragma once
#include "desktop_servers.h"
#include "picture_file.h"
#include "show_process.h"
#include "xvfb_server.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace screen_tests {
namespace fs = std::filesystem;

constexpr int gridX = 4, gridY = 3;
using Grid = std::array<std::array<double, 3>, gridX * gridY>;

// Mean colour of each cell of a gridX x gridY grid; `at` gives 0..255 RGB.
template <class At>
inline Grid cellMeans(int w, int h, At at)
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

inline double largestDifference(const Grid& a, const Grid& b)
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

inline std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// The cell means of `part` of the picture, in the picture's pixels.
inline Grid pictureGrid(const Picture& p, const Rect& part)
{
    return cellMeans(part.width, part.height, [&](int x, int y) {
        const uint8_t* c = p.at(x + part.x, y + part.y);
        return std::array<int, 3>{c[0], c[1], c[2]};
    });
}

inline Grid pictureGrid(const fs::path& file)
{
    const Picture p = loadPicture(file);
    return p.rgb.empty() ? Grid{} : pictureGrid(p, {0, 0, p.w, p.h});
}

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

inline Screenshot grabRoot(Display* dpy)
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
inline Grid screenshotGrid(const Screenshot& s, const Rect& area)
{
    return cellMeans(area.width, area.height, [&](int x, int y) {
        const uint8_t* p = &s.rgb[(static_cast<size_t>(y + area.y) * s.width + x + area.x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    });
}

inline Grid screenshotGrid(const Screenshot& s) { return screenshotGrid(s, {0, 0, s.width, s.height}); }

// Where on the screenshot an area of `width` x `height` looks most like
// `expected`, for a window the compositor placed where it chose. Sums over
// a summed-area table make every candidate position cheap.
inline std::pair<Rect, double> bestMatch(const Screenshot& s, int width, int height, const Grid& expected)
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

inline void savePng(const Screenshot& s, const fs::path& file)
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
inline fs::path keepScreen(const Screenshot& s, const std::string& name, bool failed)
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
inline double meanDifference(const Screenshot& s, const Rect& area, const Picture& p)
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
inline Picture enlargedTwice(const Picture& p)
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
inline Picture offlineFrame(int width, int height, const std::vector<std::string>& env = {})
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
inline Rect alignedWith(const Screenshot& s, const Rect& guess, const Picture& p, int reach = 3)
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

inline Rect rootGeometry(Display* dpy, Window w)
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
inline Window topLevel(Display* dpy, Window w)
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

inline bool isShows(Display* dpy, Window w)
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

inline void findShowWindows(Display* dpy, Window under, std::vector<ShowWindow>& out)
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

inline std::vector<ShowWindow> showWindows(Display* dpy)
{
    std::vector<ShowWindow> out;
    findShowWindows(dpy, DefaultRootWindow(dpy), out);
    return out;
}

// A window manager claims the screen by naming its check window on the root.
inline bool windowManagerRuns(Display* dpy)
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
inline std::unique_ptr<OpenboxSession> startOpenbox(const XvfbServer& server, Display* dpy)
{
    auto wm = std::make_unique<OpenboxSession>(server.display());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (wm->running() && !windowManagerRuns(dpy) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return windowManagerRuns(dpy) ? std::move(wm) : nullptr;
}

// Asks the window manager to close the window, as its close button does;
// it passes the request on to the show as WM_DELETE_WINDOW.
inline void closeThroughWindowManager(Display* dpy, Window w)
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

inline void pressEscape(const XvfbServer& server)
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
inline Watched watchForPicture(ShowChild& show, Display* dpy, Difference difference)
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
inline Grid firstPicture() { return pictureGrid(firstPictureFile); }

// How far the part of the window on the screen is from showing that part
// of the picture stretched over its client area: a window that runs off
// the screen is still seen, and its placement then judged.
inline double visibleDifference(const Screenshot& shot, const Picture& picture, const Rect& client)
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

} // namespace screen_tests
