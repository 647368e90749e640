// The page's music output: the browser's audio engine plays the whole
// stream from an AudioBuffer, so nothing on the page's only thread can make
// a gap in it; the stream is pulled into that buffer once, while loading.
// The position heard is read from the audio context's own clock.
#include "platform/music_output.h"

#include "platform/context_watch.h"
#include "platform/heard_clock.h"
#include "platform/latency_question.h"
#include "platform/tick_clock.h"

#include <emscripten.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace platform {
namespace {

// webAudioRead's output latency when it was not asked.
constexpr double notAsked = -2;
// Frames pulled per call of the pull function while preparing.
constexpr int pullFrames = 8192;
// Preparing pulls for this long per frame: the page still answers clicks
// and keys, and the work is done in about as many frames as it takes
// tens of milliseconds.
constexpr double sliceMs = 40.0;
// The music is scheduled this far after the gesture, so that the audio
// engine has not yet rendered past the moment it starts at.
constexpr double leadSeconds = 0.1;
// The audio engine's buffers: on a busy machine (load 8 to 11 on two cores)
// Chromium's "interactive" and "playback" buffers (12 and 23 ms) ran dry for
// 0.05 to 0.34 s in 15 s of music, a tenth of a second in two runs of two
// (0.14 and 0.64 s in 27 s), three tenths in one run of four (0.14 s). Their
// latency is no matter: the position heard is read from the engine's clock.
constexpr double bufferSeconds = 0.3;

// The page keeps each output's audio objects in a list of its own; the
// program holds their index. 0 means none.
// clang-format off
EM_JS(int, webAudioCreate, (int rate, double frames), {
    if (!window.AudioContext || typeof AudioBuffer === 'undefined')
        return 0;
    var record = { buffer: null, context: null, source: null };
    if (frames > 0) {
        try {
            record.buffer = new AudioBuffer({ length: frames, numberOfChannels: 2, sampleRate: rate });
        } catch (e) {
            return 0; // a rate or length the browser cannot hold
        }
    }
    var list = Module.q9MusicOutputs || (Module.q9MusicOutputs = [null]);
    list.push(record);
    return list.length - 1;
});
// clang-format on

// clang-format off
EM_JS(void, webAudioRelease, (int id), {
    var record = Module.q9MusicOutputs[id];
    if (record.source) record.source.stop();
    if (record.context) record.context.close();
    Module.q9MusicOutputs[id] = null;
});
// clang-format on

// clang-format off
EM_JS(void, webAudioFill, (int id, const float* left, const float* right, double offset, int count), {
    var buffer = Module.q9MusicOutputs[id].buffer;
    buffer.copyToChannel(HEAPF32.subarray(left >> 2, (left >> 2) + count), 0, offset);
    buffer.copyToChannel(HEAPF32.subarray(right >> 2, (right >> 2) + count), 1, offset);
});
// clang-format on

// Inside the viewer's gesture, synchronously: WebKit lets Web Audio start
// only while the gesture's activation lasts, so the audio session's type,
// the context, resume() and the source's start() all happen here, with no
// await or promise before them. The context is made (at the buffer's rate,
// so that nothing is resampled where the device allows, and with buffers of
// `latency` seconds) or resumed; `renew` (or a closed context) makes a new
// one in place of one that cannot play again. A new source plays the buffer
// from `offsetFrames` at a whole frame of context time. Returns that time.
// clang-format off
EM_JS(double, webAudioStart, (int id, double offsetFrames, double lead, double latency, int renew), {
    var record = Module.q9MusicOutputs[id];
    if (record.context && (renew || record.context.state === 'closed')) {
        if (record.context.state !== 'closed')
            record.context.close().catch(function() {});
        record.context = null;
    }
    if (!record.context) {
        // Without it iOS treats the music as ambient sound, muted by the
        // ring/silent switch.
        if (navigator.audioSession)
            navigator.audioSession.type = 'playback';
        var options = { latencyHint: latency, sampleRate: record.buffer ? record.buffer.sampleRate : 44100 };
        try {
            record.context = new AudioContext(options);
        } catch (e) {
            record.context = new AudioContext({ latencyHint: latency });
        }
    }
    var context = record.context;
    if (context.state !== 'running') {
        var resumed = context.resume();
        if (resumed) resumed.catch(function() {});
    }
    var rate = context.sampleRate;
    var when = (Math.ceil(context.currentTime * rate) + Math.round(lead * rate)) / rate;
    if (record.buffer) {
        var source = context.createBufferSource();
        source.buffer = record.buffer;
        source.connect(context.destination);
        source.start(when, offsetFrames / record.buffer.sampleRate);
        record.source = source;
    }
    return when;
});
// clang-format on

// clang-format off
EM_JS(void, webAudioStop, (int id), {
    var record = Module.q9MusicOutputs[id];
    if (record.source) {
        record.source.stop();
        record.source.disconnect();
        record.source = null;
    }
});
// clang-format on

// Whether the browser is Gecko, whose latency questions go to its sound
// server (see LatencyQuestion); a property only Gecko has.
// clang-format off
EM_JS(int, webAudioAsksServer, (), {
    return 'mozInnerScreenX' in window ? 1 : 0;
});
// clang-format on

// Writes the clock reading into out[0..5]: now (ms), currentTime (0 unless
// running), the output timestamp's context and performance times (0 where
// not given or not asked), the base latency and the output latency (s; -1
// where the browser has no such figure or the context does not run, -2 where
// not asked: see LatencyQuestion). `in` reads no getter.
// clang-format off
EM_JS(void, webAudioRead, (int id, int ask, double* out), {
    var context = Module.q9MusicOutputs[id].context;
    var at = out >> 3;
    HEAPF64[at] = performance.now();
    var running = context && context.state === 'running';
    HEAPF64[at + 1] = running ? context.currentTime : 0;
    var stamp = running && ask && context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    HEAPF64[at + 2] = stamp && stamp.contextTime ? stamp.contextTime : 0;
    HEAPF64[at + 3] = stamp && stamp.performanceTime ? stamp.performanceTime : 0;
    HEAPF64[at + 4] = running ? context.baseLatency || 0 : 0;
    var output = -1;
    if (running && 'outputLatency' in context)
        output = !ask ? -2 : typeof context.outputLatency === 'number' ? context.outputLatency : -1;
    HEAPF64[at + 5] = output;
});
// clang-format on

} // namespace

struct MusicOutput::State {
    int id = 0;
    int rate = 0;
    int64_t frames = 0;
    int64_t pulled = 0;
    MusicPull pull;
    std::vector<float> interleaved = std::vector<float>(pullFrames * 2);
    std::vector<float> left = std::vector<float>(pullFrames);
    std::vector<float> right = std::vector<float>(pullFrames);
    std::optional<platform::ContextClock> context;
    std::optional<platform::HeardClock> heard;
    std::optional<platform::ContextWatch> watch;
    std::optional<platform::LatencyQuestion> question;
    bool stopped = false; // the sound stopped by itself (see interrupted())
    bool renew = false;   // its clock froze while it ran: a new context plays again
    int64_t shownNs = 0;  // the position heardNs last gave

    // Pulls the next frames into the browser's buffer; false at the end.
    bool pullSlice()
    {
        const int n = static_cast<int>(std::min<int64_t>(pullFrames, frames - pulled));
        if (n <= 0)
            return false;
        if (!pull(interleaved.data(), n, 2))
            return true; // not now; the next slice asks again
        for (int i = 0; i < n; ++i) {
            left[i] = interleaved[2 * i];
            right[i] = interleaved[2 * i + 1];
        }
        webAudioFill(id, left.data(), right.data(), static_cast<double>(pulled), n);
        pulled += n;
        return true;
    }
};

MusicOutput::MusicOutput() : state(std::make_unique<State>()) {}

MusicOutput::~MusicOutput() { close(); }

bool MusicOutput::takesWholeStream() { return true; }

bool MusicOutput::open(int rate, int64_t frames, MusicPull pull)
{
    close();
    state->id = webAudioCreate(rate, static_cast<double>(frames));
    state->rate = rate;
    state->frames = state->id ? frames : 0;
    state->pulled = 0;
    state->pull = std::move(pull);
    return state->id != 0;
}

void MusicOutput::close()
{
    if (state->id)
        webAudioRelease(state->id);
    state->id = 0;
    state->heard.reset();
    state->stopped = false;
}

bool MusicOutput::isOpen() const { return state->id != 0; }

bool MusicOutput::prepare()
{
    const double until = emscripten_get_now() + sliceMs;
    while (emscripten_get_now() < until)
        if (!state->pullSlice())
            return true;
    return false;
}

void MusicOutput::start(int64_t frame)
{
    if (!state->id)
        return;
    webAudioStop(state->id);
    const double scheduledMs = emscripten_get_now();
    const double when = webAudioStart(state->id, static_cast<double>(frame), leadSeconds, bufferSeconds,
                                      state->stopped && state->renew);
    state->context.emplace(platform::ContextSchedule{when, frame, state->rate, scheduledMs});
    state->heard.emplace(frame * 1'000'000'000 / std::max(state->rate, 1), monotonicNs());
    state->watch.emplace(monotonicNs());
    state->question.emplace(scheduledMs, webAudioAsksServer() != 0);
    state->stopped = false;
}

void MusicOutput::stop()
{
    if (state->id)
        webAudioStop(state->id);
}

int64_t MusicOutput::heardNs(int64_t momentNs)
{
    if (!state->heard)
        return 0;
    double values[6] = {};
    const bool ask = state->question->mayAsk(emscripten_get_now());
    webAudioRead(state->id, ask, values);
    // While the sound is taken away, the picture waits where it was.
    state->stopped = state->watch->stopped(values[1], monotonicNs());
    state->renew = state->stopped && (state->renew || state->watch->frozen());
    if (state->stopped)
        return state->shownNs;
    platform::LatencyAnswer answer{values[5], values[2], values[3]};
    if (ask) {
        state->question->answered(values[0], answer);
    } else {
        answer = state->question->last();
        if (values[5] != notAsked)
            answer.outputLatency = values[5]; // none in this browser
    }
    const double latency = values[1] > 0.0 ? values[4] + std::max(answer.outputLatency, 0.0) : 0.0;
    const platform::ContextClockReading reading{values[0],      values[1], answer.stampContextTime,
                                                answer.stampMs, latency,   answer.outputLatency};
    state->shownNs = state->heard->position(momentNs, state->context->report(reading));
    return state->shownNs;
}

bool MusicOutput::interrupted() const { return state->heard && state->stopped; }

} // namespace platform
