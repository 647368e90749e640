#include "audio/music.h"

#include "audio/ogg_decoder.h"
#include "audio/sample_history.h"
#include "audio/spectrum.h"
#include "platform/message_box.h"
#include "platform/music_output.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

uint32_t musicStream = 0;
void* musicWindow = nullptr;
float musicSpectrum[musicSpectrumSize] = {};

namespace {

// The output is opened at this rate to learn whether there is any; a
// stream at another rate reopens it at its own (SDL converts to what the
// device takes).
constexpr int probeRate = 44100;
constexpr int chunkFrames = 1024;

struct MusicPlayer;

// What differs from mode to mode: how the music is played, where the
// position heard comes from, and which thread decodes the samples the
// spectrum reads. The functions of music.h call these and ask no mode.
class Playback {
public:
    virtual ~Playback() = default;
    // initMusic: opens what plays the music; false when there is no output.
    virtual bool open(MusicPlayer& p) = 0;
    // A stream has just been opened: the output takes it. False when it cannot.
    virtual bool streamOpened(MusicPlayer& p) = 0;
    // prepareMusic: one slice of readying; true once ready.
    virtual bool prepare(MusicPlayer&, const char*) { return true; }
    virtual void start(MusicPlayer&) {}
    virtual void stop(MusicPlayer&) {}
    // Nanoseconds of the stream heard at `momentNs`; the frame drawn is then that one.
    virtual int64_t heardNs(MusicPlayer& p, int64_t momentNs) = 0;
    // The show says how far it has played (offline only).
    virtual void playedFor(MusicPlayer&, uint32_t) {}
    // The frame heard now when the show has asked for none since the start.
    virtual int64_t heardFrameNow(MusicPlayer& p) = 0;
    // `heard`, held back to what has been decoded where another thread decodes.
    virtual int64_t analysable(const MusicPlayer&, int64_t heard) const { return heard; }
    // Decodes on this thread as far as the spectrum will read, where no
    // other thread does.
    virtual void fillHistory(MusicPlayer&, int64_t) {}
};

// The output is declared last: it is closed first, so that its audio
// thread has stopped before the decoder and buffers it reads go.
struct MusicPlayer {
    std::unique_ptr<Playback> playback;
    bool initialised = false;
    bool triedPreparing = false;
    bool prepared = false; // the output holds the stream, ready to start
    std::string fileName;  // of the open stream
    int outputRate = 0;
    audio::OggDecoder decoder;
    // Held by the audio thread while it decodes, and by the main thread
    // while it opens or moves the stream under a running output.
    std::mutex decoderLock;
    audio::SampleHistory history;
    audio::SpectrumAnalyzer analyzer;
    std::array<float, chunkFrames * 2> chunk{};
    std::array<float, audio::spectrumFftSize> window{};
    bool playing = false;
    int64_t startFrame = 0; // where playMusic started the stream
    // The frame being drawn, as the show last asked for it (live) or said it
    // (offline): its spectrum's.
    std::optional<int64_t> frameAsked;
    platform::MusicOutput output;
};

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

std::unique_ptr<Playback> playbackFor(MusicMode mode)
{
    if (mode == MusicMode::offline)
        return std::make_unique<OfflinePlayback>();
    if (platform::MusicOutput::takesWholeStream())
        return std::make_unique<WholeStreamPlayback>();
    return std::make_unique<PulledPlayback>();
}

std::unique_ptr<MusicPlayer> player;

MusicPlayer& ensurePlayer()
{
    if (!player) {
        player = std::make_unique<MusicPlayer>();
        player->playback = playbackFor(MusicMode::live);
    }
    return *player;
}

// Opens `fileName` for the output; a stream the output was readied with
// stays as it is.
bool openStream(MusicPlayer& p, const char* fileName)
{
    if (p.prepared && p.fileName == fileName)
        return true;
    if (!openDecoder(p, fileName))
        return false;
    p.fileName = fileName;
    return p.playback->streamOpened(p);
}

} // namespace

MusicSession::MusicSession(MusicMode mode)
{
    shutdownMusic();
    ensurePlayer().playback = playbackFor(mode);
}

MusicSession::~MusicSession() { shutdownMusic(); }

void initMusic(void* window)
{
    musicWindow = window;
    MusicPlayer& p = ensurePlayer();
    if (p.initialised)
        return; // opened while loading
    p.initialised = p.playback->open(p);
    if (!p.initialised)
        platform::showMessageBox("BASS error", "BASS", musicWindow);
}

void loadMusic(const char* fileName)
{
    MusicPlayer& p = ensurePlayer();
    musicStream = 0;
    if (p.initialised && fileName && openStream(p, fileName))
        musicStream = 1;
    if (musicStream == 0)
        platform::showMessageBox("BASS error, file not found?", "BASS", musicWindow);
}

bool prepareMusic(const char* fileName)
{
    MusicPlayer& p = ensurePlayer();
    return p.playback->prepare(p, fileName);
}

bool playMusic(double startSeconds)
{
    MusicPlayer& p = ensurePlayer();
    if (musicStream == 0) {
        platform::showMessageBox("BASS error, can not play stream?", "BASS", musicWindow);
        return false;
    }
    // The position is counted in bytes of 16-bit samples of the stream's own
    // format, truncated toward zero, then turned back into frames.
    const double bytesPerSecond = static_cast<double>(p.decoder.rate()) * p.decoder.channels() * 2.0;
    const double bytes = std::max(0.0, startSeconds) * bytesPerSecond;
    const uint32_t bytePosition = bytes >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
    const int64_t sourceFrame = bytePosition / (p.decoder.channels() * 2);

    // Seeks before the output runs, so that no buffer from the stream's
    // beginning is heard first.
    bool ok = false;
    {
        std::lock_guard lock(p.decoderLock);
        ok = p.decoder.seekFrame(sourceFrame);
        p.startFrame = p.decoder.positionFrame();
        p.history.restartAt(p.startFrame);
    }
    p.playing = true;
    p.frameAsked.reset();
    p.playback->start(p);
    return ok;
}

std::optional<int64_t> musicHeardNs(int64_t momentNs)
{
    if (!player || musicStream == 0 || !player->playing)
        return std::nullopt;
    return player->playback->heardNs(*player, momentNs);
}

void musicPlayedFor(uint32_t ms)
{
    if (player && player->playing)
        player->playback->playedFor(*player, ms);
}

int64_t musicHeardFrame()
{
    if (!player || musicStream == 0 || !player->playing)
        return 0;
    MusicPlayer& p = *player;
    const int64_t heard = p.frameAsked ? *p.frameAsked : p.playback->heardFrameNow(p);
    return p.playback->analysable(p, heard);
}

uint32_t getMusicSpectrum(float* buffer)
{
    if (!player || musicStream == 0 || !player->playing || !buffer)
        return 0xFFFFFFFFu;
    MusicPlayer& p = *player;
    const int64_t heard = musicHeardFrame();
    p.playback->fillHistory(p, heard);
    for (int attempt = 0; attempt < 4; ++attempt)
        if (p.history.copyWindow(heard, p.window.data(), audio::spectrumFftSize))
            break;
    p.analyzer.analyze(p.window.data(), buffer);
    return musicSpectrumSize * sizeof(float);
}

void stopMusic()
{
    if (!player)
        return;
    player->playing = false;
    player->playback->stop(*player);
    musicStream = 0;
}

void shutdownMusic()
{
    if (player)
        player->output.close();
    player.reset();
    musicStream = 0;
    musicWindow = nullptr;
}
