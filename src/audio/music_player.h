// The music player behind the functions of audio/music.h: the stream, its
// decoder and history, the output, and one small Playback for each mode the
// music is played in. For music.cpp; main thread unless a comment says
// otherwise.
#pragma once
#include "audio/music.h"
#include "audio/ogg_decoder.h"
#include "audio/sample_history.h"
#include "audio/spectrum.h"
#include "platform/music_output.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace audio {

// Frames decoded at a time.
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
    // The output stopped by itself mid-play (see platform::MusicOutput::
    // interrupted); resume() plays on from stream frame `frame`.
    virtual bool interrupted(const MusicPlayer&) const { return false; }
    virtual void resume(MusicPlayer&, int64_t) {}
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

// The Playback of a mode: offline, pulled by the desktop's audio thread, or
// handed whole to a page's audio engine (where the platform's output takes
// the whole stream).
std::unique_ptr<Playback> playbackFor(MusicMode mode);

// Opens `fileName` for the output; a stream the output was readied with
// stays as it is. False when it cannot be opened or played.
bool openStream(MusicPlayer& p, const char* fileName);

} // namespace audio
