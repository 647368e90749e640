#include "audio/music_player.h"

#include "platform/tick_clock.h"

#include <algorithm>

namespace audio {
namespace {

// The output is opened at this rate to learn whether there is any; a
// stream at another rate reopens it at its own (SDL converts to what the
// device takes).
constexpr int probeRate = 44100;

int64_t nsToFrames(int64_t ns, int rate) { return ns * rate / 1'000'000'000; }

// Decodes `frames` stereo frames into the chunk and the history; after the
// end of the stream the rest is silence. Returns the frames decoded.
int decodeChunk(MusicPlayer& p, int frames)
{
    const int got = p.decoder.readStereo(p.chunk.data(), frames);
    if (got > 0)
        p.history.appendStereo(p.chunk.data(), got);
    if (got < frames)
        p.history.appendSilence(frames - got);
    return got;
}

// Decodes on this thread until the history reaches `frame`.
void decodeUpTo(MusicPlayer& p, int64_t frame)
{
    while (p.history.end() < frame)
        decodeChunk(p, static_cast<int>(std::min<int64_t>(chunkFrames, frame - p.history.end())));
}

// The output's pull (the audio thread on the desktop); never blocks: while
// the main thread holds the decoder (a seek), this buffer stays silent.
bool fillOutput(MusicPlayer& p, float* out, int frames, int channels)
{
    std::unique_lock lock(p.decoderLock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    for (int done = 0; done < frames;) {
        const int want = std::min(chunkFrames, frames - done);
        const int got = decodeChunk(p, want);
        for (int i = 0; i < got; ++i) {
            out[(done + i) * channels] = p.chunk[2 * i];
            if (channels > 1)
                out[(done + i) * channels + 1] = p.chunk[2 * i + 1];
        }
        done += want;
    }
    return true;
}

bool openOutput(MusicPlayer& p, int rate, int64_t frames)
{
    p.prepared = false;
    p.outputRate = rate;
    return p.output.open(rate, frames,
                         [&p](float* out, int n, int channels) { return fillOutput(p, out, n, channels); });
}

// The audio thread may be decoding: the stream is replaced under its lock.
bool openDecoder(MusicPlayer& p, const char* fileName)
{
    std::lock_guard lock(p.decoderLock);
    return p.decoder.open(fileName);
}

// Offline nothing plays: the position is what the show says it has played.
class OfflinePlayback final : public Playback {
public:
    bool open(MusicPlayer&) override { return true; }
    bool streamOpened(MusicPlayer& p) override { return p.initialised; }
    int64_t heardNs(MusicPlayer& p, int64_t) override
    {
        return p.frameAsked.value_or(p.startFrame) * 1'000'000'000 / p.decoder.rate();
    }
    void playedFor(MusicPlayer& p, uint32_t ms) override
    {
        p.frameAsked = p.startFrame + static_cast<int64_t>(ms) * p.decoder.rate() / 1000;
    }
    // Until the show says otherwise, the start is heard.
    int64_t heardFrameNow(MusicPlayer& p) override { return p.startFrame; }
    void fillHistory(MusicPlayer& p, int64_t frame) override { decodeUpTo(p, frame); }
};

// Live on an output: the position heard is the output's.
class LivePlayback : public Playback {
public:
    bool open(MusicPlayer& p) override { return openOutput(p, probeRate, 0); }
    void start(MusicPlayer& p) override { p.output.start(p.startFrame); }
    void stop(MusicPlayer& p) override { p.output.stop(); }
    bool interrupted(const MusicPlayer& p) const override { return p.output.interrupted(); }
    void resume(MusicPlayer& p, int64_t frame) override { p.output.start(frame); }
    int64_t heardNs(MusicPlayer& p, int64_t momentNs) override
    {
        const int64_t ns = p.output.heardNs(momentNs);
        p.frameAsked = nsToFrames(ns, p.decoder.rate());
        return ns;
    }
    int64_t heardFrameNow(MusicPlayer& p) override
    {
        return nsToFrames(p.output.heardNs(platform::monotonicNs()), p.decoder.rate());
    }
};

// The desktop: the output's audio thread decodes as it pulls, and nothing
// beyond what it has handed to the output has been heard (the position may
// run on the clock).
class PulledPlayback final : public LivePlayback {
public:
    bool streamOpened(MusicPlayer& p) override
    {
        if (p.outputRate != p.decoder.rate())
            p.initialised = openOutput(p, p.decoder.rate(), p.decoder.totalFrames());
        return p.initialised;
    }
    int64_t analysable(const MusicPlayer& p, int64_t heard) const override { return std::min(heard, p.history.end()); }
};

// A page: the output takes the whole stream while loading and plays it by
// itself; this thread decodes what the spectrum reads.
class WholeStreamPlayback final : public LivePlayback {
public:
    bool streamOpened(MusicPlayer& p) override
    {
        p.initialised = openOutput(p, p.decoder.rate(), p.decoder.totalFrames());
        return p.initialised;
    }
    bool prepare(MusicPlayer& p, const char* fileName) override
    {
        if (!p.initialised) {
            // Quietly: what fails here, initMusic and loadMusic say at the start.
            if (p.triedPreparing || !fileName)
                return true;
            p.triedPreparing = true;
            if (!openDecoder(p, fileName) || !openOutput(p, p.decoder.rate(), p.decoder.totalFrames()))
                return true;
            p.initialised = true;
            p.fileName = fileName;
        }
        p.prepared = p.prepared || p.output.prepare();
        return p.prepared;
    }
    // A jump further than the history holds (a page left in the background
    // while its music played on) moves the stream instead of decoding all
    // the way.
    void fillHistory(MusicPlayer& p, int64_t frame) override
    {
        const int64_t keep = audio::SampleHistory::capacity / 2;
        if (frame - p.history.end() > keep && p.decoder.seekFrame(frame - keep))
            p.history.restartAt(p.decoder.positionFrame());
        decodeUpTo(p, frame);
    }
};

} // namespace

std::unique_ptr<Playback> playbackFor(MusicMode mode)
{
    if (mode == MusicMode::offline)
        return std::make_unique<OfflinePlayback>();
    if (platform::MusicOutput::takesWholeStream())
        return std::make_unique<WholeStreamPlayback>();
    return std::make_unique<PulledPlayback>();
}

bool openStream(MusicPlayer& p, const char* fileName)
{
    if (p.prepared && p.fileName == fileName)
        return true;
    if (!openDecoder(p, fileName))
        return false;
    p.fileName = fileName;
    return p.playback->streamOpened(p);
}

} // namespace audio
