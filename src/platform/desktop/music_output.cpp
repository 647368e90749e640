// The desktop's music output: SDL's audio device, whose thread pulls the
// stream buffer by buffer and reports each buffer it fills; the position
// heard follows those reports (platform::HeardClock).
#include "platform/music_output.h"

#include "platform/heard_clock.h"
#include "platform/desktop/audio_device.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>

namespace platform {
namespace {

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

} // namespace

// The device is declared last: it is closed first, so its thread has
// stopped before anything it reads goes.
struct MusicOutput::State {
    MusicPull pull;
    int rate = 0;
    std::atomic<bool> playing{false};
    std::atomic<uint64_t> report{0}; // see packReport
    int64_t nextFrame = 0;           // audio thread while playing
    std::optional<platform::HeardClock> heard;
    AudioDevice device;

    // Audio thread; never blocks.
    void fill(float* out, int frames, int channels)
    {
        if (!playing.load(std::memory_order_acquire))
            return;
        const int64_t now = monotonicNs();
        if (!pull(out, frames, channels))
            return;
        report.store(packReport(nextFrame, now), std::memory_order_release);
        nextFrame += frames;
    }

    // The audio thread's latest callback; rate 0 while there is none.
    platform::OutputReport latest() const
    {
        platform::OutputReport r;
        const uint64_t word = report.load(std::memory_order_acquire);
        if (word == 0)
            return r;
        // Read after the report, so the report is never newer than now.
        const int64_t nowUs = monotonicNs() / 1000;
        const uint32_t ageUs = static_cast<uint32_t>(nowUs) - static_cast<uint32_t>(word);
        r.frame = static_cast<int64_t>(word >> 32) - 1;
        r.timeNs = (nowUs - ageUs) * 1000;
        r.rate = rate;
        r.bufferFrames = device.bufferedFrames();
        r.latencyFrames = r.bufferFrames * latencyPercentOfBuffer / 100;
        return r;
    }
};

MusicOutput::MusicOutput() : state(std::make_unique<State>()) {}

MusicOutput::~MusicOutput() { close(); }

bool MusicOutput::takesWholeStream() { return false; }

bool MusicOutput::open(int rate, int64_t, MusicPull pull)
{
    close();
    state->pull = std::move(pull);
    state->rate = rate;
    State* s = state.get();
    return state->device.open(rate, 2, bufferFramesWanted(),
                              [s](float* out, int frames, int channels) { s->fill(out, frames, channels); });
}

void MusicOutput::close()
{
    state->playing.store(false, std::memory_order_release);
    state->device.close();
    state->report.store(0, std::memory_order_release);
    state->heard.reset();
}

bool MusicOutput::isOpen() const { return state->device.isOpen(); }

bool MusicOutput::prepare() { return true; }

void MusicOutput::start(int64_t frame)
{
    // The device is paused: its thread reads none of this until it runs.
    state->nextFrame = frame;
    state->report.store(0, std::memory_order_release);
    state->heard.emplace(frame * 1'000'000'000 / std::max(state->rate, 1), monotonicNs());
    state->playing.store(true, std::memory_order_release);
    state->device.start();
}

void MusicOutput::stop()
{
    state->playing.store(false, std::memory_order_release);
    state->device.pause();
}

int64_t MusicOutput::heardNs(int64_t momentNs)
{
    if (!state->heard)
        return 0;
    return state->heard->position(momentNs, state->latest());
}

bool MusicOutput::interrupted() const { return false; }

} // namespace platform
