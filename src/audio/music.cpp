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

// The output is declared last: it is closed first, so that its audio
// thread has stopped before the decoder and buffers it reads go.
struct MusicPlayer {
    bool offline = false;
    bool initialised = false;
    bool triedPreparing = false;
    bool prepared = false; // the output holds the stream, ready to start
    std::string fileName;  // of the open stream
    int outputRate = 0;
    audio::OggDecoder decoder;
    std::mutex decoderLock; // held by the audio thread while it decodes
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

std::unique_ptr<MusicPlayer> player;

MusicPlayer& ensurePlayer()
{
    if (!player)
        player = std::make_unique<MusicPlayer>();
    return *player;
}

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

// Opens `fileName` and, live, the output at its rate where that differs
// (or where the output holds the whole stream); a stream the output was
// readied with stays as it is.
bool openStream(MusicPlayer& p, const char* fileName)
{
    if (p.prepared && p.fileName == fileName)
        return true;
    if (!p.decoder.open(fileName))
        return false;
    p.fileName = fileName;
    if (!p.offline && (p.outputRate != p.decoder.rate() || platform::MusicOutput::takesWholeStream()))
        p.initialised = openOutput(p, p.decoder.rate(), p.decoder.totalFrames());
    return p.initialised;
}

// Decodes on this thread until the history reaches `frame`. Live, a jump
// further than the history holds (a page left in the background while its
// music played on) moves the stream instead of decoding all the way.
void decodeUpTo(MusicPlayer& p, int64_t frame)
{
    const int64_t keep = audio::SampleHistory::capacity / 2;
    if (!p.offline && frame - p.history.end() > keep && p.decoder.seekFrame(frame - keep))
        p.history.restartAt(p.decoder.positionFrame());
    while (p.history.end() < frame)
        decodeChunk(p, static_cast<int>(std::min<int64_t>(chunkFrames, frame - p.history.end())));
}

int64_t nsToFrames(int64_t ns, int rate) { return ns * rate / 1'000'000'000; }

} // namespace

MusicSession::MusicSession(MusicMode mode)
{
    shutdownMusic();
    ensurePlayer().offline = mode == MusicMode::offline;
}

MusicSession::~MusicSession() { shutdownMusic(); }

void initMusic(void* window)
{
    musicWindow = window;
    MusicPlayer& p = ensurePlayer();
    if (p.initialised)
        return; // opened while loading
    if (p.offline) {
        p.initialised = true;
        return;
    }
    p.initialised = openOutput(p, probeRate, 0);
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
    if (p.offline || !platform::MusicOutput::takesWholeStream())
        return true;
    if (!p.initialised) {
        // Quietly: what fails here, initMusic and loadMusic say at the start.
        if (p.triedPreparing || !fileName)
            return true;
        p.triedPreparing = true;
        if (!p.decoder.open(fileName) || !openOutput(p, p.decoder.rate(), p.decoder.totalFrames()))
            return true;
        p.initialised = true;
        p.fileName = fileName;
    }
    p.prepared = p.prepared || p.output.prepare();
    return p.prepared;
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
    if (!p.offline)
        p.output.start(p.startFrame);
    return ok;
}

std::optional<int64_t> musicHeardNs(int64_t momentNs)
{
    if (!player || musicStream == 0 || !player->playing)
        return std::nullopt;
    MusicPlayer& p = *player;
    const int rate = p.decoder.rate();
    if (p.offline)
        return p.frameAsked.value_or(p.startFrame) * 1'000'000'000 / rate;
    const int64_t ns = p.output.heardNs(momentNs);
    p.frameAsked = nsToFrames(ns, rate);
    return ns;
}

bool musicInterrupted()
{
    return player && musicStream != 0 && player->playing && !player->offline && player->output.interrupted();
}

void resumeMusic()
{
    if (!musicInterrupted())
        return;
    // One frame on from the one shown, so that the picture never steps back.
    MusicPlayer& p = *player;
    p.output.start(p.frameAsked.value_or(p.startFrame) + 1);
}

void musicPlayedFor(uint32_t ms)
{
    if (player && player->offline && player->playing)
        player->frameAsked = player->startFrame + static_cast<int64_t>(ms) * player->decoder.rate() / 1000;
}

int64_t musicHeardFrame()
{
    if (!player || musicStream == 0 || !player->playing)
        return 0;
    MusicPlayer& p = *player;
    // Offline nothing plays: until the show says otherwise, the start is heard.
    const int64_t heard = p.frameAsked ? *p.frameAsked
                          : p.offline  ? p.startFrame
                                       : nsToFrames(p.output.heardNs(platform::monotonicNs()), p.decoder.rate());
    // Where the audio thread decodes, nothing beyond what it has handed to
    // the output has been heard (the position may run on the clock).
    return p.offline || platform::MusicOutput::takesWholeStream() ? heard : std::min(heard, p.history.end());
}

uint32_t getMusicSpectrum(float* buffer)
{
    if (!player || musicStream == 0 || !player->playing || !buffer)
        return 0xFFFFFFFFu;
    MusicPlayer& p = *player;
    const int64_t heard = musicHeardFrame();
    // Where no audio thread decodes, this thread does, as far as is heard.
    if (p.offline || platform::MusicOutput::takesWholeStream())
        decodeUpTo(p, heard);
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
    if (!player->offline)
        player->output.stop();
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
