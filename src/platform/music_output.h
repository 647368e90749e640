// The music as the viewer hears it: one stereo float stream at its own
// rate, played from a music position, and the position heard at a given
// moment. The desktop plays through SDL's audio device, whose thread pulls
// the samples as it goes; a web page has the browser's audio engine play
// the whole stream, handed over while loading. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// Writes the stream's next `frames` frames into `out`, `channels` floats
// interleaved per frame. Returns false, writing nothing, when it cannot
// now (the stream is being moved elsewhere): those frames stay silent and
// the stream does not move on. Desktop: called on the audio thread, so it
// must never block. Page: called on the main thread while preparing.
using MusicPull = std::function<bool(float* out, int frames, int channels)>;

class MusicOutput {
public:
    MusicOutput();
    ~MusicOutput();
    MusicOutput(const MusicOutput&) = delete;
    MusicOutput& operator=(const MusicOutput&) = delete;

    // Whether this platform's output takes the whole stream in prepare()
    // and never pulls while playing: the main thread may then read the
    // stream itself (for the spectrum) while the music plays.
    static bool takesWholeStream();

    // Opens the output for a stream of `frames` frames (0: not known) at
    // `rate` Hz, its samples taken from `pull`. Reopening replaces what was
    // open. False when there is no usable output.
    bool open(int rate, int64_t frames, MusicPull pull);
    void close();
    bool isOpen() const;

    // Readies the stream before start(), a slice per call so that no call
    // holds the main thread long (a page pulls the whole stream into the
    // browser's buffer; the desktop has nothing to ready). True once ready;
    // the stream is then left at its end.
    bool prepare();

    // Plays from stream frame `frame`, the pull function then reading on
    // from there (the caller has moved the stream to it). A page must call
    // this inside the viewer's gesture: browsers let sound start only there.
    // After interrupted(), it plays on from `frame`, on the same audio
    // context or, where that one cannot play again, a new one.
    void start(int64_t frame);
    // Silences the output; start() plays again.
    void stop();

    // Nanoseconds of the stream heard at `momentNs` (platform::monotonicNs's
    // clock): held at the start until the music is heard, then following it
    // at real speed, never going backwards between calls, and running on
    // the clock when the output tells nothing for too long (see
    // platform::HeardClock). Only after start().
    int64_t heardNs(int64_t momentNs);

    // Whether the sound stopped by itself after it had played, as of the
    // last heardNs(): a page's audio context suspended or interrupted by
    // the system (a call, a locked screen), or its clock standing still for
    // over a second while it says it runs. heardNs() holds meanwhile, so the
    // picture waits; it follows the music again if the context plays on by
    // itself, or after start(). The desktop's output never stops by itself.
    bool interrupted() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace platform
