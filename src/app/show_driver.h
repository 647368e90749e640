// The show as a sequence of frames. Each step() draws and presents at most
// one: a loading-screen update, or a show frame. A desktop loop and a
// browser's frame callback drive it alike. Main thread only.
#pragma once
#include "app/loading_sequence.h"
#include "app/show_frames.h"
#include "app/scene_state.h"
#include "app/show_assets.h"
#include "app/show_timer.h"
#include "audio/music.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class Capture;
class GLWindow;
struct ShowOptions;
namespace platform {
class ShowClock;
}

class ShowDriver {
public:
    enum class State { loading, readyToStart, playing, finished };

    // All four must outlive the driver. The driver hands every frame it
    // presents to `capture` (as the window's frame sink) and, on a virtual
    // clock, moves the clock on by 1000/fps ms after each show frame; the
    // music it makes plays offline on a virtual clock, else on the audio
    // device. startWhenLoaded: the music starts as
    // soon as loading ends (desktop); otherwise the driver readies the music
    // (a step per slice, presenting nothing), draws the last loading screen
    // with its bar full and waits in readyToStart, keeping it shown, until
    // start() (a page waits for the viewer's click).
    ShowDriver(GLWindow& window, platform::ShowClock& clock, Capture& capture, const ShowOptions& options,
               bool startWhenLoaded);
    ~ShowDriver();
    ShowDriver(const ShowDriver&) = delete;
    ShowDriver& operator=(const ShowDriver&) = delete;

    // One frame; a show frame is drawn for `seenNs`, the moment it will be
    // seen, when the host knows it (see ShowFrames::step). Presents nothing
    // while a data file is still on its way, while the music is readied or
    // while the loading warning is held; see idle().
    State step(std::optional<int64_t> seenNs = std::nullopt);
    // readyToStart -> playing: the music and the show clock start together.
    // A page calls it inside the viewer's gesture (its sound starts there).
    // A show played again starts with what its scenes keep between frames
    // (see SceneState) as at the first play.
    void start();
    // finished -> readyToStart, keeping the assets and the readied music:
    // the show can play again.
    void restart();

    // A host that waits for start() has each scene drawn once out of sight
    // first (the default), so that the first frame of each is not late on
    // the screen; see warmUpScenes. Set before loading ends.
    void drawScenesAhead(bool draw) { warmUp = draw; }
    State state() const { return current; }
    // The last step presented nothing and only waits on time or a download.
    bool idle() const { return waited; }
    // 0, or 1 after a failure (a shader, a capture output); its message has
    // been given.
    int exitStatus() const { return status; }
    // The show played to its end (not stopped, not failed).
    bool showEnded() const { return ended; }
    // Why a capture output failed, when it did; empty otherwise.
    const std::string& failure() const { return captureError; }

private:
    void stepLoading();
    // One loading step, once its files are there; true when loading is over
    // and the music may be readied in the same frame.
    bool loadNext();
    void stepPlaying(std::optional<int64_t> seenNs);
    void finish(bool playedToEnd, int exitStatus);
    void beginShowFrames();
    // After a show frame: the capture is told, and the offline clock moves on.
    void showFramePresented();

    GLWindow& window;
    platform::ShowClock& clock;
    Capture& capture;
    const ShowOptions& options;
    bool autoStart;
    bool warmUp = true;
    char caption[128] = "Loading Quorblestration 9";
    ShowAssets assets;
    LoadingSequence loading;
    std::optional<ShowTimer> timer;
    std::optional<ShowFrames> frames;
    uint32_t holdUntil = 0; // the loading warning stays up until this tick
    bool holding = false;
    State current = State::loading;
    bool waited = false;
    int status = 0;
    bool ended = false;
    std::optional<SceneState> firstPlay; // as the scenes stood when the show first started
    int framesShown = 0;                 // of this play
    std::string captureError;
    MusicSession music; // last: the audio thread stops before anything else goes
};
