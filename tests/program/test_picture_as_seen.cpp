// The show in a window on a real X server (Xvfb) with its sound on a real
// PulseAudio server, measured from outside as a viewer meets it: the
// screen grabbed at 60 pictures a second, the sink's monitor recorded, and
// every hard cut found on screen placed against the music heard then. The
// program's own frame log cannot see what the X server and the sound server
// add; this can.
#include "heard_music.h"
#include "pulse_server.h"
#include "screen_grab.h"
#include "show_process.h"
#include "xvfb_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr int rate = MonitorRecording::rate;
// From the star field on: the cuts at 44, 48, 54, 70 and 80 s change the
// whole picture at once. (The line shapes between 48 and 54 s morph into
// each other, and the roll-up before 72 s moves as much as its cut does.)
constexpr int startMs = 43000;
const std::vector<uint32_t> cutsMs = {44000, 48000, 54000, 70000, 80000};

int64_t msToFrames(double ms) { return static_cast<int64_t>(ms * rate / 1000.0); }
double framesToMs(int64_t frames) { return static_cast<double>(frames) * 1000.0 / rate; }

const std::vector<int16_t>& decodedMusic()
{
    static const std::vector<int16_t> music = decodeMusicS16(std::string(Q9_RUN_DIR) + "/vemo.ogg");
    return music;
}

TEST(PictureAsSeen, DesktopCutsAreSeenWithTheMusicHeard)
{
    for (const char* program : {"Xvfb", "ffmpeg", "pulseaudio", "parec"})
        if (!commandExists(program))
            GTEST_SKIP() << "needs " << program << " (./bootstrap.sh test installs it)";
    XvfbServer x(320, 180);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    PulseServer pulse;
    ASSERT_FALSE(pulse.server().empty()) << "the PulseAudio server did not start";

    std::vector<std::string> env = pulse.environment();
    env.insert(env.end(), {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=pulseaudio"});
    const std::string log =
        (std::filesystem::temp_directory_path() / ("q9seen_" + std::to_string(::getpid()) + ".txt")).string();
    env.push_back("Q9_FRAME_LOG=" + log);

    MonitorRecording recording(pulse);
    ScreenGrab grab(x.display());
    ASSERT_TRUE(grab.started());
    int status = -1;
    std::string err;
    {
        ShowChild show({"--window", "--width=320", "--height=180", "--start=" + std::to_string(startMs)}, env);
        show.waitFor(std::chrono::seconds(150));
        status = show.status();
        err = show.err();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    grab.stop();
    recording.stop();
    const std::vector<FrameTime> frames = readFrameLog(log);
    std::filesystem::remove(log);
    ASSERT_EQ(status, 0) << err;

    const HeardMusic heard(recording.samples(), decodedMusic(), msToFrames(startMs));
    ASSERT_FALSE(heard.pieces().empty()) << "no music was recorded";
    SCOPED_TRACE(heard.describe());
    const std::vector<CutSeen> cuts = findCuts(grab.pictures(), heard, recording.frameZeroNs(), rate, cutsMs);
    const std::vector<double> ahead = cutOffsets(cuts);
    const std::vector<double> logged = pictureAhead(frames, heard, recording.frameZeroNs(), rate);
    std::printf("desktop, as seen: picture minus sound at %zu of %zu cuts (ms) median %.1f, from %.1f to %.1f; "
                "frame log median %.1f; %zu pictures grabbed; %d gaps, silence inserted %.0f ms\n%s",
                cuts.size(), cutsMs.size(), quantile(ahead, 0.5), quantile(ahead, 0), quantile(ahead, 1),
                quantile(logged, 0.5), grab.pictures().size(), heard.dropouts(), framesToMs(heard.insertedFrames()),
                describeCuts(cuts).c_str());

    ASSERT_GT(grab.pictures().size(), 60u * 30) << "the screen was not grabbed\n" << grab.log();
    // A cut may be lost to a stall of the grab itself; most must be seen.
    ASSERT_GE(cuts.size(), cutsMs.size() - 1) << describeCuts(cuts);
    // A drifting clock was seconds off, a picture that waits on a starved
    // sound server as long as its gap; the X and sound servers' own delays
    // here stay within a tenth of a second.
    for (const CutSeen& c : cuts)
        EXPECT_LT(std::abs(c.pictureMinusSoundMs), 250.0) << "cut at " << c.showMs << " ms";
    EXPECT_LE(framesToMs(heard.insertedFrames()), 300.0) << "gaps in the music";
}

} // namespace
