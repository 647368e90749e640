// The screen as a viewer sees it: ffmpeg's x11grab takes an X server's
// screen at 60 pictures a second, each stamped with the wall clock just
// before it was taken, scaled down to a small grey picture. And where the
// show's hard cuts appear in those pictures, placed against the music heard
// then: what a viewer sees of the picture's sync, whatever the program's
// own frame log says.
#pragma once
#include "child_process.h"
#include "heard_music.h"
#include "pulse_server.h" // testMonotonicNs

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

struct GrabbedPicture {
    int64_t ns = 0;            // CLOCK_MONOTONIC just before it was taken
    std::vector<uint8_t> grey; // ScreenGrab::width x ScreenGrab::height
};

// ffmpeg grabbing display `display` until stop(). The pictures are small so
// that the grab costs the machine little; a cut changes most of them.
class ScreenGrab {
public:
    static constexpr int width = 64, height = 36, rate = 60;

    explicit ScreenGrab(const std::string& display)
    {
        int out[2], err[2];
        if (::pipe(out) != 0)
            return;
        if (::pipe(err) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
        }
        // x11grab stamps each picture with the wall clock in microseconds;
        // -copyts keeps those stamps, showinfo prints them, passthrough keeps
        // every picture as taken (none doubled or dropped).
        const std::string filters =
            "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=area,format=gray,showinfo";
        ChildOptions options;
        options.outFd = out[1];
        options.errFd = err[1];
        options.stopSignal = SIGINT;
        ffmpeg_ = ChildProcess(
            {"ffmpeg",      "-nostdin",    "-hide_banner", "-loglevel",          "info", "-copyts", "-f",  "x11grab",
             "-draw_mouse", "0",           "-framerate",   std::to_string(rate), "-i",   display,   "-vf", filters,
             "-fps_mode",   "passthrough", "-f",           "rawvideo",           "-"},
            {}, options);
        ::close(out[1]);
        ::close(err[1]);
        realMinusMonotonicNs_ = realMinusMonotonic();
        pictures_ = std::thread([this, fd = out[0]] { readPictures(fd); });
        stamps_ = std::thread([this, fd = err[0]] { readStamps(fd); });
    }
    ~ScreenGrab() { stop(); }
    ScreenGrab(const ScreenGrab&) = delete;
    ScreenGrab& operator=(const ScreenGrab&) = delete;

    bool started() const { return ffmpeg_.started(); }
    // Ends the grab; the pictures may be read after that.
    void stop()
    {
        ffmpeg_.stop(SIGINT);
        if (pictures_.joinable())
            pictures_.join();
        if (stamps_.joinable())
            stamps_.join();
        const size_t n = std::min(greys_.size(), stampsUs_.size());
        taken_.clear();
        for (size_t i = 0; i < n; ++i)
            taken_.push_back({stampsUs_[i] * 1000 - realMinusMonotonicNs_, std::move(greys_[i])});
        greys_.clear();
    }
    const std::vector<GrabbedPicture>& pictures() const { return taken_; }
    // What ffmpeg said, for failure messages.
    const std::string& log() const { return log_; }

private:
    static int64_t realMinusMonotonic()
    {
        timespec real{};
        const int64_t before = testMonotonicNs();
        clock_gettime(CLOCK_REALTIME, &real);
        const int64_t after = testMonotonicNs();
        return static_cast<int64_t>(real.tv_sec) * 1'000'000'000 + real.tv_nsec - (before + after) / 2;
    }
    void readPictures(int fd)
    {
        std::vector<uint8_t> picture(width * height);
        size_t filled = 0;
        for (;;) {
            const ssize_t got = ::read(fd, picture.data() + filled, picture.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += static_cast<size_t>(got);
            if (filled == picture.size()) {
                greys_.push_back(picture);
                filled = 0;
            }
        }
        ::close(fd);
    }
    // showinfo's lines: "... n:  12 pts:1797211025792190 pts_time:..."
    void readStamps(int fd)
    {
        std::string pending;
        char buf[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            pending.append(buf, static_cast<size_t>(got));
            for (size_t end; (end = pending.find_first_of("\r\n")) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                const size_t at = line.find(" pts:");
                if (line.find("Parsed_showinfo") != std::string::npos && at != std::string::npos)
                    stampsUs_.push_back(std::strtoll(line.c_str() + at + 5, nullptr, 10));
                else if (!line.empty() && log_.size() < 8192)
                    log_ += line + "\n";
            }
        }
        ::close(fd);
    }

    ChildProcess ffmpeg_;
    std::thread pictures_, stamps_;
    int64_t realMinusMonotonicNs_ = 0;
    std::vector<std::vector<uint8_t>> greys_;
    std::vector<int64_t> stampsUs_;
    std::vector<GrabbedPicture> taken_;
    std::string log_;
};

// One hard cut of the show found on the screen.
struct CutSeen {
    uint32_t showMs = 0;    // where the schedule puts it
    int64_t ns = 0;         // when it appeared: between the last picture before it and the first after
    double change = 0;      // mean grey change across it, 0..255
    double nextLargest = 0; // the largest other change near it
    double pictureMinusSoundMs = 0;
};

// The wall time at which the music heard reaches `musicFrame`, from a
// recording lined up with the music; nullopt when it was never heard.
inline std::optional<int64_t> heardAtNs(const HeardMusic& heard, int64_t frameZeroNs, int rate, int64_t musicFrame)
{
    for (const HeardPiece& p : heard.pieces())
        if (musicFrame >= p.musicStart && musicFrame < p.musicEnd())
            return frameZeroNs + (p.recStart + musicFrame - p.musicStart) * 1'000'000'000 / rate;
    return std::nullopt;
}

inline double meanChange(const GrabbedPicture& a, const GrabbedPicture& b)
{
    int64_t sum = 0;
    for (size_t i = 0; i < a.grey.size(); ++i)
        sum += std::abs(a.grey[i] - b.grey[i]);
    return static_cast<double>(sum) / static_cast<double>(std::max<size_t>(a.grey.size(), 1));
}

// Each cut in `cutsMs` (show times where the picture changes outright) that
// was heard, looked for within `searchNs` of the moment the music heard
// reached it: the first change between two pictures there that is at least
// half the largest (a scene may settle over a frame or two after its cut),
// if it stands out `standOut` times from every change before it and more
// than `settleNs` after it. A cut not found that way is left out (the
// caller counts what it got).
inline std::vector<CutSeen> findCuts(const std::vector<GrabbedPicture>& pictures, const HeardMusic& heard,
                                     int64_t frameZeroNs, int rate, const std::vector<uint32_t>& cutsMs,
                                     int64_t searchNs = 600'000'000, double standOut = 2.0,
                                     int64_t settleNs = 70'000'000)
{
    std::vector<CutSeen> found;
    for (const uint32_t cut : cutsMs) {
        const std::optional<int64_t> heardNs = heardAtNs(heard, frameZeroNs, rate, int64_t{cut} * rate / 1000);
        if (!heardNs)
            continue;
        std::vector<std::pair<size_t, double>> changes; // picture, change from the one before
        for (size_t i = 1; i < pictures.size(); ++i)
            if (std::abs(pictures[i].ns - *heardNs) <= searchNs)
                changes.emplace_back(i, meanChange(pictures[i - 1], pictures[i]));
        double largest = 0;
        for (const auto& c : changes)
            largest = std::max(largest, c.second);
        const auto first =
            std::find_if(changes.begin(), changes.end(), [&](const auto& c) { return c.second >= largest / 2; });
        if (first == changes.end() || largest < 4.0)
            continue;
        const int64_t cutNs = pictures[first->first].ns;
        double other = 0;
        for (const auto& c : changes)
            if (c.first < first->first || pictures[c.first].ns > cutNs + settleNs)
                other = std::max(other, c.second);
        if (first->second < standOut * other)
            continue;
        CutSeen seen;
        seen.showMs = cut;
        seen.ns = (pictures[first->first - 1].ns + cutNs) / 2;
        seen.change = first->second;
        seen.nextLargest = other;
        const int64_t recFrame = (seen.ns - frameZeroNs) * rate / 1'000'000'000;
        seen.pictureMinusSoundMs = cut - heard.musicAt(recFrame) * 1000.0 / rate;
        found.push_back(seen);
    }
    return found;
}

// One line per cut, for the printed figures.
inline std::string describeCuts(const std::vector<CutSeen>& cuts)
{
    std::string text;
    for (const CutSeen& c : cuts) {
        char line[160];
        std::snprintf(line, sizeof line, "  cut at %u ms: picture minus sound %.1f ms (change %.1f, next %.1f)\n",
                      c.showMs, c.pictureMinusSoundMs, c.change, c.nextLargest);
        text += line;
    }
    return text;
}

inline std::vector<double> cutOffsets(const std::vector<CutSeen>& cuts)
{
    std::vector<double> v;
    for (const CutSeen& c : cuts)
        v.push_back(c.pictureMinusSoundMs);
    return v;
}
