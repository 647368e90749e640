#include "audio/music.h"

#include "audio/heard_clock.h"
#include "audio/ogg_decoder.h"
#include "audio/sample_history.h"
#include "audio/spectrum.h"
#include "platform/audio_device.h"
#include "platform/message_box.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

uint32_t musicStream = 0;
void* musicWindow = nullptr;
float musicSpectrum[musicSpectrumSize] = {};

namespace {

// The device is opened at this rate to learn whether there is any output;
// a stream at another rate reopens it at its own, and SDL converts.
constexpr int probeRate = 44100;
constexpr int chunkFrames = 1024;
// Frames per device buffer (~93 ms at 44.1 kHz): on a busy machine the
// output runs dry whenever the audio thread waits longer than the buffer
// lasts; 1024 and 2048 frames did two to three times as often as this.
// Q9_AUDIO_BUFFER_FRAMES overrides it, for measuring.
constexpr int defaultBufferFrames = 4096;
// SDL2 does not report the sound server's latency. Assumed: a callback's
// first frame is heard half a buffer after the callback, as measured on
// PulseAudio (SDL asks it for a target latency of one buffer, and calls back
// when a whole buffer fits).
constexpr int latencyPercentOfBuffer = 50;

int bufferFramesWanted()
{
    const char* text = std::getenv("Q9_AUDIO_BUFFER_FRAMES");
    const int frames = text ? std::atoi(text) : 0;
    return frames >= 256 && frames <= 16384 ? frames : defaultBufferFrames;
}

// A callback's report in one atomic word: stream frame + 1 in the high 32
// bits (0: nothing reported), monotonic microseconds modulo 2^32 in the low.
uint64_t packReport(int64_t frame, int64_t timeNs)
{
    return (static_cast<uint64_t>(frame + 1) << 32) | static_cast<uint32_t>(timeNs / 1000);
}

// Members are destroyed in reverse order: the device is declared last so
// that its audio thread stops before the decoder and buffers it reads go.
struct MusicPlayer {
    const platform::ShowClock* offlineClock = nullptr;
    bool initialised = false;
    audio::OggDecoder decoder;
    std::mutex decoderLock; // held by the audio thread while it decodes
    audio::SampleHistory history;
    audio::SpectrumAnalyzer analyzer;
    std::array<float, chunkFrames * 2> chunk{};
    std::array<float, audio::spectrumFftSize> window{};
    std::atomic<bool> playing{false};
    std::atomic<uint64_t> report{0}; // see packReport
    // Offline: where the clock started and at which stream frame.
    uint32_t startTick = 0;
    int64_t startFrame = 0;
    platform::AudioDevice device;
};

std::unique_ptr<MusicPlayer> player;
const platform::ShowClock* offlineClockRequested = nullptr;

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

// Runs on the audio thread; never blocks: while the main thread holds the
// decoder (a seek), this buffer stays silent.
void fillOutput(float* out, int frames, int channels)
{
    MusicPlayer& p = *player;
    if (!p.playing.load(std::memory_order_acquire))
        return;
    std::unique_lock lock(p.decoderLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    p.report.store(packReport(p.history.end(), platform::monotonicNs()), std::memory_order_release);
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
}

// Offline: decode on this thread until the history reaches `frame`.
void decodeUpTo(MusicPlayer& p, int64_t frame)
{
    while (p.history.end() < frame)
        decodeChunk(p, static_cast<int>(std::min<int64_t>(chunkFrames, frame - p.history.end())));
}

} // namespace

void setMusicOffline(const platform::ShowClock* clock) { offlineClockRequested = clock; }

void initMusic(void* window)
{
    musicWindow = window;
    MusicPlayer& p = ensurePlayer();
    p.offlineClock = offlineClockRequested;
    if (p.offlineClock) {
        p.initialised = true;
        return;
    }
    p.initialised = p.device.open(probeRate, 2, bufferFramesWanted(), fillOutput);
    if (!p.initialised)
        platform::showMessageBox("BASS error", "BASS", musicWindow);
}

void loadMusic(const char* fileName)
{
    MusicPlayer& p = ensurePlayer();
    musicStream = 0;
    if (p.initialised && fileName && p.decoder.open(fileName)) {
        // Play at the stream's own rate; SDL converts to what the output takes.
        if (!p.offlineClock && p.device.rate() != p.decoder.rate())
            p.initialised = p.device.open(p.decoder.rate(), 2, bufferFramesWanted(), fillOutput);
        if (p.initialised)
            musicStream = 1;
    }
    if (musicStream == 0)
        platform::showMessageBox("BASS error, file not found?", "BASS", musicWindow);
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

    // Seeks before the device runs, so that no buffer from the stream's
    // beginning is heard first.
    bool ok = false;
    {
        std::lock_guard lock(p.decoderLock);
        ok = p.decoder.seekFrame(sourceFrame);
        p.startFrame = p.decoder.positionFrame();
        p.history.restartAt(p.startFrame);
    }
    p.playing.store(true, std::memory_order_release);
    if (p.offlineClock)
        p.startTick = p.offlineClock->ticks();
    else
        p.device.start();
    return ok;
}

audio::OutputReport musicOutputReport()
{
    audio::OutputReport r;
    if (!player || musicStream == 0 || player->offlineClock || !player->playing.load())
        return r;
    MusicPlayer& p = *player;
    const uint64_t word = p.report.load(std::memory_order_acquire);
    if (word == 0)
        return r;
    // Read after the report, so the report is never newer than now.
    const int64_t nowUs = platform::monotonicNs() / 1000;
    const uint32_t ageUs = static_cast<uint32_t>(nowUs) - static_cast<uint32_t>(word);
    r.frame = static_cast<int64_t>(word >> 32) - 1;
    r.timeNs = (nowUs - ageUs) * 1000;
    r.rate = p.decoder.rate();
    r.bufferFrames = p.device.bufferedFrames();
    r.latencyFrames = r.bufferFrames * latencyPercentOfBuffer / 100;
    return r;
}

int64_t musicHeardFrame()
{
    if (!player || musicStream == 0 || !player->playing.load())
        return 0;
    MusicPlayer& p = *player;
    if (p.offlineClock) {
        const uint32_t elapsed = p.offlineClock->ticks() - p.startTick;
        return p.startFrame + static_cast<int64_t>(elapsed) * p.decoder.rate() / 1000;
    }
    // Moves on at real speed between callbacks, so that the spectrum does
    // not step once per (long) buffer; never beyond what was decoded.
    const audio::OutputReport r = musicOutputReport();
    if (r.rate == 0)
        return p.startFrame;
    const int64_t since = (platform::monotonicNs() - r.timeNs) * r.rate / 1'000'000'000;
    return std::clamp(r.frame - r.latencyFrames + since, p.startFrame, std::max(p.startFrame, r.frame + r.bufferFrames));
}

uint32_t getMusicSpectrum(float* buffer)
{
    if (!player || musicStream == 0 || !player->playing.load() || !buffer)
        return 0xFFFFFFFFu;
    MusicPlayer& p = *player;
    const int64_t heard = musicHeardFrame();
    if (p.offlineClock)
        decodeUpTo(p, heard);
    for (int attempt = 0; attempt < 4; ++attempt)
        if (p.history.copyWindow(heard, p.window.data(), audio::spectrumFftSize))
            break;
    p.analyzer.analyze(p.window.data(), buffer);
    return musicSpectrumSize * sizeof(float);
}

void shutdownMusic()
{
    if (player) {
        player->playing.store(false);
        player->device.close();
    }
    player.reset();
    musicStream = 0;
    musicWindow = nullptr;
}
