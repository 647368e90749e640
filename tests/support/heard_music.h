// What a recording of the sound server says was heard: the recording is
// lined up with the decoded music, piece by piece. A piece is a run of
// recorded frames equal to a run of music frames (within a rounding
// tolerance); silence that the server put between pieces (the output ran
// dry) is a dropout.
#pragma once
#include "audio/ogg_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// The whole file decoded as the show decodes it, as interleaved stereo s16
// rounded to nearest (what the server makes of the floats it is given).
inline std::vector<int16_t> decodeMusicS16(const std::string& path)
{
    std::vector<int16_t> out;
    audio::OggDecoder decoder;
    if (!decoder.open(path))
        return out;
    std::vector<float> chunk(4096 * 2);
    for (int got; (got = decoder.readStereo(chunk.data(), 4096)) > 0;)
        for (int i = 0; i < got * 2; ++i)
            out.push_back(static_cast<int16_t>(std::clamp(std::lrint(chunk[i] * 32768.0f), -32768L, 32767L)));
    return out;
}

struct HeardPiece {
    int64_t recStart = 0, recEnd = 0; // recorded frames [recStart, recEnd)
    int64_t musicStart = 0;           // equal music frames from here on
    int64_t musicEnd() const { return musicStart + recEnd - recStart; }
};

class HeardMusic {
public:
    // Samples may differ by `tolerance` (float to s16 rounding).
    static constexpr int tolerance = 2;

    // A piece is looked for up to 10 s behind where the music stood (after a
    // dropout) and up to `ahead` frames past it: a sound server only ever
    // puts the music behind, a player that skips music moves it forward.
    HeardMusic(const std::vector<int16_t>& recording, const std::vector<int16_t>& music, int64_t expectedStart,
               int64_t ahead = 4096)
        : rec(recording), ref(music), searchAhead(ahead)
    {
        indexMusic();
        align(expectedStart);
    }

    const std::vector<HeardPiece>& pieces() const { return found; }
    // Loud recorded frames that match no music.
    int64_t strayFrames() const { return stray; }
    // Joins where the server inserted silence; and the frames inserted.
    int dropouts() const { return countGaps().count; }
    int64_t insertedFrames() const { return countGaps().inserted; }
    // What a listener hears as gaps: the recorded frames between pieces,
    // whether the music waited behind them (the server ran dry) or they
    // took its place (an output that keeps its time, as WebKitGTK's); in
    // all, and the most at one join. And music passed over beyond a join's
    // gap: skipped without a pause.
    int gaps() const { return countGaps().heard; }
    int64_t gapFrames() const { return countGaps().heardFrames; }
    int64_t longestGapFrames() const { return countGaps().longest; }
    int64_t skippedFrames() const { return countGaps().skipped; }
    // Music frames not heard between pieces: after running dry, the server
    // drops what arrives too late for its place. And frames heard twice.
    int64_t droppedFrames() const { return joins().first; }
    int64_t repeatedFrames() const { return joins().second; }
    // One line per piece, for failure messages.
    std::string describe() const
    {
        std::string text;
        for (const HeardPiece& p : found)
            text += "recorded " + std::to_string(p.recStart) + ".." + std::to_string(p.recEnd) + " = music " +
                    std::to_string(p.musicStart) + ".." + std::to_string(p.musicEnd()) + "\n";
        return text + std::to_string(stray) + " stray frames\n";
    }
    int64_t lastMusicFrame() const { return found.empty() ? 0 : found.back().musicEnd(); }
    // The music frame being heard at recorded frame `f`; between pieces,
    // where the music stands.
    int64_t musicAt(int64_t f) const
    {
        for (const HeardPiece& p : found) {
            if (f < p.recStart)
                return p.musicStart;
            if (f < p.recEnd)
                return p.musicStart + (f - p.recStart);
        }
        return lastMusicFrame();
    }

private:
    static constexpr int window = 1024; // frames that must agree to start a piece

    int64_t recFrames() const { return static_cast<int64_t>(rec.size() / 2); }
    int64_t refFrames() const { return static_cast<int64_t>(ref.size() / 2); }
    bool same(int64_t r, int64_t m) const
    {
        return m >= 0 && m < refFrames() && std::abs(rec[2 * r] - ref[2 * m]) <= tolerance &&
               std::abs(rec[2 * r + 1] - ref[2 * m + 1]) <= tolerance;
    }
    bool silent(int64_t r) const { return std::abs(rec[2 * r]) <= tolerance && std::abs(rec[2 * r + 1]) <= tolerance; }
    bool runMatches(int64_t r, int64_t m) const
    {
        for (int i = 0; i < window && r + i < recFrames(); ++i)
            if (!same(r + i, m + i))
                return false;
        return true;
    }
    // Music frames sorted by left sample, each value's frames in order:
    // sound that is no music (a page that breaks up) is then told apart
    // without scanning seconds of music for every recorded frame.
    void indexMusic()
    {
        valueStart.assign(65537, 0);
        for (int64_t m = 0; m < refFrames(); ++m)
            ++valueStart[ref[2 * m] + 32769];
        for (size_t v = 1; v < valueStart.size(); ++v)
            valueStart[v] += valueStart[v - 1];
        byLeft.resize(static_cast<size_t>(refFrames()));
        std::vector<int64_t> next(valueStart.begin(), valueStart.end() - 1);
        for (int64_t m = 0; m < refFrames(); ++m)
            byLeft[static_cast<size_t>(next[ref[2 * m] + 32768]++)] = m;
    }
    // The music frames in [lo, hi] whose left sample may be recorded frame
    // `r`'s, in order.
    std::vector<int64_t> candidates(int64_t r, int64_t lo, int64_t hi) const
    {
        std::vector<int64_t> frames;
        const int left = rec[2 * r];
        for (int v = std::max(-32768, left - tolerance); v <= std::min(32767, left + tolerance); ++v) {
            const auto first = byLeft.begin() + valueStart[v + 32768];
            const auto last = byLeft.begin() + valueStart[v + 32769];
            frames.insert(frames.end(), std::lower_bound(first, last, lo), std::upper_bound(first, last, hi));
        }
        std::sort(frames.begin(), frames.end());
        return frames;
    }
    // The music frame that recorded frame `r` starts, searched outward from
    // `hint` (a dropout only ever puts the music behind); -1 if none.
    int64_t locate(int64_t r, int64_t hint, int64_t below, int64_t above) const
    {
        const std::vector<int64_t> near =
            candidates(r, std::max<int64_t>(0, hint - below), std::min(refFrames() - 1, hint + above));
        const auto split = std::upper_bound(near.begin(), near.end(), hint);
        for (auto m = split; m != near.begin();)
            if (runMatches(r, *--m))
                return *m;
        for (auto m = split; m != near.end(); ++m)
            if (runMatches(r, *m))
                return *m;
        return -1;
    }
    void align(int64_t expectedStart)
    {
        int64_t hintShift = expectedStart; // music frame - recorded frame, before the first piece
        bool first = true;
        for (int64_t r = 0; r < recFrames();) {
            if (silent(r)) {
                ++r;
                continue;
            }
            const int64_t hint = first ? expectedStart : r + hintShift;
            const int64_t m =
                first ? locate(r, hint, refFrames(), refFrames()) : locate(r, hint, 10 * 44100, searchAhead);
            if (m < 0) {
                stray += 1;
                ++r;
                continue;
            }
            HeardPiece p{r, r, m};
            while (p.recEnd < recFrames() && same(p.recEnd, p.musicStart + (p.recEnd - p.recStart)))
                ++p.recEnd;
            found.push_back(p);
            hintShift = p.musicStart - p.recStart;
            first = false;
            r = p.recEnd;
        }
    }
    std::pair<int64_t, int64_t> joins() const
    {
        // A few frames of near silence at a join may fit either side.
        constexpr int64_t fuzz = 64;
        int64_t dropped = 0, repeated = 0;
        for (size_t i = 1; i < found.size(); ++i) {
            const int64_t jump = found[i].musicStart - found[i - 1].musicEnd();
            dropped += jump > fuzz ? jump : 0;
            repeated += jump < -fuzz ? -jump : 0;
        }
        return {dropped, repeated};
    }
    struct Gaps {
        int count = 0;
        int64_t inserted = 0;
        int heard = 0;
        int64_t heardFrames = 0;
        int64_t longest = 0;
        int64_t skipped = 0;
    };
    Gaps countGaps() const
    {
        constexpr int64_t fuzz = 64; // as in joins()
        Gaps gaps;
        for (size_t i = 1; i < found.size(); ++i) {
            const int64_t between = found[i].recStart - found[i - 1].recEnd;
            const int64_t jump = found[i].musicStart - found[i - 1].musicEnd();
            if (between - jump > 0) {
                ++gaps.count;
                gaps.inserted += between - jump;
            }
            if (between > 0) {
                ++gaps.heard;
                gaps.heardFrames += between;
                gaps.longest = std::max(gaps.longest, between);
            }
            if (jump - between > fuzz)
                gaps.skipped += jump - between;
        }
        return gaps;
    }

    const std::vector<int16_t>& rec;
    const std::vector<int16_t>& ref;
    const int64_t searchAhead;
    std::vector<int64_t> valueStart; // into byLeft, by left sample + 32768
    std::vector<int64_t> byLeft;
    std::vector<HeardPiece> found;
    int64_t stray = 0;
};

struct FrameTime {
    int64_t ns; // CLOCK_MONOTONIC after the present
    uint32_t showMs;
};

// The lines of a Q9_FRAME_LOG file.
inline std::vector<FrameTime> readFrameLog(const std::string& path)
{
    std::vector<FrameTime> frames;
    std::ifstream in(path);
    FrameTime f{};
    while (in >> f.ns >> f.showMs)
        frames.push_back(f);
    return frames;
}

// Picture minus sound, in ms, for each frame presented from `fromNs` on:
// the show time drawn against the music heard at that moment.
inline std::vector<double> pictureAhead(const std::vector<FrameTime>& frames, const HeardMusic& heard,
                                        int64_t frameZeroNs, int rate, int64_t fromNs = 0)
{
    std::vector<double> ahead;
    for (const FrameTime& f : frames) {
        if (f.ns < fromNs)
            continue;
        const int64_t recFrame = (f.ns - frameZeroNs) * rate / 1'000'000'000;
        ahead.push_back(f.showMs - heard.musicAt(recFrame) * 1000.0 / rate);
    }
    return ahead;
}

inline double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}
