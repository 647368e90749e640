// The show's music: one Ogg Vorbis stream played through the platform's
// music output, and the spectrum of what is heard. Main-thread API; on the
// desktop, decoding runs on the audio thread.
#pragma once
#include <cstdint>
#include <optional>

// The stream handle: 0 while no stream exists.
extern uint32_t musicStream;
// Owner window of the music's message boxes.
extern void* musicWindow;
// 256 magnitudes of a 512-sample FFT of the mono mix being heard, refreshed
// once per frame; all zero until the first refresh that finds a stream.
constexpr int musicSpectrumSize = 256;
extern float musicSpectrum[musicSpectrumSize];

// Opens the audio output (or, for an offline session, nothing). "BASS error"
// when there is no output.
void initMusic(void* window);
// Opens the stream. "BASS error, file not found?" when it cannot. Output
// and stream readied by prepareMusic are kept.
void loadMusic(const char* fileName);
// While loading: readies output and stream where the output needs the
// whole stream before it starts (a page), a slice per call; true once
// ready, at once where there is nothing to ready (the desktop, offline).
// Says nothing when it fails: initMusic and loadMusic do, at the start.
bool prepareMusic(const char* fileName);
// Starts playback, then seeks to `startSeconds`. Returns false when the
// seek did not happen.
bool playMusic(double startSeconds);
// Fills 256 magnitudes into `buffer`, of the music at the position
// musicHeardNs (live) or musicPlayedFor (offline) last gave, the frame being
// drawn, or heard now when it has not been asked since playMusic; returns
// the bytes written, or 0xFFFFFFFF (and leaves the buffer alone) without a
// stream.
uint32_t getMusicSpectrum(float* buffer);
// Nanoseconds of the stream heard at `momentNs` (platform::monotonicNs's
// clock), see platform::MusicOutput::heardNs; offline, the position
// musicPlayedFor last gave. Nothing while no stream plays.
std::optional<int64_t> musicHeardNs(int64_t momentNs);
// Whether the music stopped by itself mid-play, the position heard holding
// meanwhile (a page's audio context taken away by the system: see
// platform::MusicOutput::interrupted).
bool musicInterrupted();
// Plays on after musicInterrupted() from the position heard. A page calls
// it inside the viewer's gesture: browsers let sound start only there.
void resumeMusic();
// Offline, where nothing plays: the frame being drawn is `ms` of show time
// after playMusic's position. The show's timer says so each frame, since
// only it knows when the show started. Ignored live.
void musicPlayedFor(uint32_t ms);

enum class MusicMode {
    live,    // on the audio device (desktop) or the page's Web Audio
    offline, // nothing plays; the position is what musicPlayedFor says
};

// The process's one music player for as long as it lives, made in its
// mode. The functions above act on it; without one they make a live player.
// Destroying it shuts the music down (shutdownMusic). Main thread; one at a
// time.
class MusicSession {
public:
    explicit MusicSession(MusicMode mode);
    ~MusicSession();
    MusicSession(const MusicSession&) = delete;
    MusicSession& operator=(const MusicSession&) = delete;
};
// The stream frame getMusicSpectrum analyses up to (for tests and diagnostics).
int64_t musicHeardFrame();
// Stops the music; musicStream returns to 0. Output and stream stay open,
// so loadMusic and playMusic play again without opening them anew.
void stopMusic();
// Closes the device first, so the audio thread has stopped before the
// stream and its buffers are released; the music globals return to zero.
void shutdownMusic();
