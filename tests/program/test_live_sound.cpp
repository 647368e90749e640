// The show on a real PulseAudio server, its sink's monitor recorded: the
// music is heard to the end, and the picture keeps to the music heard.
#include "heard_music.h"
#include "pulse_server.h"
#include "show_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <sstream>
#include <thread>

namespace {

constexpr int rate = MonitorRecording::rate;
constexpr int showEndMs = 86000;

int64_t msToFrames(double ms) { return static_cast<int64_t>(ms * rate / 1000.0); }
double framesToMs(int64_t frames) { return static_cast<double>(frames) * 1000.0 / rate; }

const std::vector<int16_t>& decodedMusic()
{
    static const std::vector<int16_t> music = decodeMusicS16(std::string(Q9_RUN_DIR) + "/vemo.ogg");
    return music;
}

std::vector<std::string> splitSpaces(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

struct LiveRun {
    int status = -1;
    std::string err;
    std::vector<int16_t> recording;
    int64_t frameZeroNs = 0;
    std::vector<FrameTime> frames;
};

// While the show runs, `during` may act on it and on the server; it is given
// the time the show was started.
using During = std::function<void(ShowChild&, PulseServer&, int64_t startNs)>;

// Plays the show from `startMs` on `pulse` in a small offscreen window,
// recording the sink's monitor from before it starts until it has ended.
LiveRun playLive(PulseServer& pulse, int startMs, const During& during = {}, std::vector<std::string> env = {},
                 const std::string& executable = std::string(Q9_RUN_DIR) + "/quorblestration9")
{
    const std::string log = (std::filesystem::temp_directory_path() /
                             ("q9frames_" + std::to_string(::getpid()) + "_" + std::to_string(startMs) + ".txt"))
                                .string();
    const char* other = std::getenv("Q9_MEASURE_SERVER_ENV"); // measuring on another server
    const std::vector<std::string> serverEnv = other ? splitSpaces(other) : pulse.environment();
    for (const std::string& e : serverEnv)
        env.push_back(e);
    env.push_back("SDL_AUDIODRIVER=pulseaudio");
    env.push_back("Q9_FRAME_LOG=" + log);
    LiveRun run;
    MonitorRecording recording(serverEnv);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        const int64_t startNs = testMonotonicNs();
        ShowChild show({"--window", "--width=160", "--height=90", "--start=" + std::to_string(startMs)}, env,
                       executable);
        if (during)
            during(show, pulse, startNs);
        show.waitFor(std::chrono::seconds(120));
        run.status = show.status();
        run.err = show.err();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    recording.stop();
    run.recording = recording.samples();
    run.frameZeroNs = recording.frameZeroNs();
    run.frames = readFrameLog(log);
    std::filesystem::remove(log);
    return run;
}

bool pulseReady(const PulseServer& pulse) { return !pulse.server().empty(); }

#define REQUIRE_PULSE(pulse)                                                                                           \
    if (!commandExists("pulseaudio") || !commandExists("parec"))                                                       \
        GTEST_SKIP() << "needs pulseaudio and pulseaudio-utils (./bootstrap.sh test installs them)";                   \
    ASSERT_TRUE(pulseReady(pulse)) << "the PulseAudio server did not start"

// Every loud recorded frame is music, in order, none lost, from the start
// position to the show's end.
void expectMusicHeardToTheEnd(const HeardMusic& heard, int startMs)
{
    ASSERT_FALSE(heard.pieces().empty()) << "no music was recorded";
    SCOPED_TRACE(heard.describe());
    EXPECT_EQ(heard.strayFrames(), 0) << "recorded sound that is not the decoded music";
    EXPECT_EQ(heard.repeatedFrames(), 0) << "music heard twice";
    // Where the output ran dry (a busy machine), the server drops a little of
    // what came late, never more than the silence it put in.
    EXPECT_LE(heard.droppedFrames(), heard.insertedFrames()) << "music lost";
    EXPECT_NEAR(framesToMs(heard.pieces().front().musicStart), startMs, 30.0);
    // The show ends when its music has been heard to 86 s. A stall of the
    // output just then lets the picture run up to the end of what the device
    // was given (a buffer and a half, ~140 ms) before the device is closed.
    EXPECT_GE(framesToMs(heard.lastMusicFrame()), showEndMs - 250.0) << "the end of the music was not heard";
}

TEST(LiveSound, MusicIsHeardToTheEndAsDecoded)
{
    PulseServer pulse;
    REQUIRE_PULSE(pulse);
    const int startMs = 78000;
    const LiveRun run = playLive(pulse, startMs);
    ASSERT_EQ(run.status, 0) << run.err;
    const HeardMusic heard(run.recording, decodedMusic(), msToFrames(startMs));
    expectMusicHeardToTheEnd(heard, startMs);
}

TEST(LiveSound, PictureKeepsToTheMusicAfterTheShowWasStopped)
{
    PulseServer pulse;
    REQUIRE_PULSE(pulse);
    const int startMs = 76000;
    int64_t resumedNs = 0;
    const LiveRun run = playLive(pulse, startMs, [&](ShowChild& show, PulseServer&, int64_t startNs) {
        // Loading takes a few seconds; stop it well inside the show.
        ASSERT_TRUE(show.signalWhen(
            SIGSTOP, [&] { return testMonotonicNs() - startNs > 7'000'000'000; }, std::chrono::seconds(20)));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        resumedNs = testMonotonicNs();
        ASSERT_TRUE(show.signalWhen(
            SIGCONT, [] { return true; }, std::chrono::seconds(1)));
    });
    ASSERT_EQ(run.status, 0) << run.err;
    const HeardMusic heard(run.recording, decodedMusic(), msToFrames(startMs));
    expectMusicHeardToTheEnd(heard, startMs);
    // A 300 ms stop; a loaded machine has shown as little as 240 ms of it.
    EXPECT_GE(heard.insertedFrames(), msToFrames(150)) << "the stop did not reach the sound";
    // From a moment after the stop, each picture shows the music heard.
    const std::vector<double> ahead = pictureAhead(run.frames, heard, run.frameZeroNs, rate, resumedNs + 200'000'000);
    ASSERT_GT(ahead.size(), 50u) << "too few frames after the stop";
    SCOPED_TRACE("picture ahead of the sound after the stop, ms: median " + std::to_string(quantile(ahead, 0.5)) +
                 ", 5% " + std::to_string(quantile(ahead, 0.05)) + ", 95% " + std::to_string(quantile(ahead, 0.95)));
    EXPECT_LT(std::abs(quantile(ahead, 0.5)), 25.0);
    EXPECT_LT(std::abs(quantile(ahead, 0.05)), 60.0);
    EXPECT_LT(std::abs(quantile(ahead, 0.95)), 60.0);
}

struct ServerTrouble {
    const char* name;
    std::function<void(PulseServer&)> act;
};

void PrintTo(const ServerTrouble& trouble, std::ostream* os) { *os << trouble.name; }

class LiveSoundServerTrouble : public ::testing::TestWithParam<ServerTrouble> {};

// The server stops answering or dies mid-show: the show plays on and ends
// by itself, normally.
TEST_P(LiveSoundServerTrouble, ShowEndsByItselfWithStatusZero)
{
    PulseServer pulse;
    REQUIRE_PULSE(pulse);
    const int startMs = 80000;
    int64_t troubleNs = 0;
    const LiveRun run = playLive(pulse, startMs, [&](ShowChild& show, PulseServer& server, int64_t startNs) {
        while (!show.exited() && testMonotonicNs() - startNs < 6'000'000'000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(show.exited()) << show.err();
        troubleNs = testMonotonicNs();
        GetParam().act(server);
        ASSERT_TRUE(show.waitFor(std::chrono::seconds(30))) << "the show did not end";
    });
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.frames.empty());
    // The picture did not freeze while the server was away.
    auto showTimeAt = [&](int64_t ns) {
        uint32_t t = 0;
        for (const FrameTime& f : run.frames)
            if (f.ns <= ns)
                t = f.showMs;
        return t;
    };
    // A frozen picture moves 0 ms here; a loaded machine still gives well over 500.
    EXPECT_GE(showTimeAt(troubleNs + 1'900'000'000) - showTimeAt(troubleNs + 400'000'000), 500u);
    // It ended about when the show's remaining time was over, not much later.
    EXPECT_LT((run.frames.back().ns - troubleNs) / 1'000'000, showEndMs - startMs + 4000);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LiveSoundServerTrouble,
                         ::testing::Values(ServerTrouble{"stoppedForTwoSeconds",
                                                         [](PulseServer& s) {
                                                             ::kill(s.pid(), SIGSTOP);
                                                             std::this_thread::sleep_for(std::chrono::seconds(2));
                                                             ::kill(s.pid(), SIGCONT);
                                                         }},
                                           ServerTrouble{"killed", [](PulseServer& s) { s.kill(); }}),
                         [](const ::testing::TestParamInfo<ServerTrouble>& info) {
                             return std::string(info.param.name);
                         });

// A measurement, not a check: run by hand with --gtest_also_run_disabled_tests.
// Q9_MEASURE_START (ms, default 0), Q9_MEASURE_EXE (another build of the
// show), Q9_MEASURE_PRELOAD (a library that writes the frame log for a build
// without one). Q9_AUDIO_BUFFER_FRAMES reaches the show as it is.
TEST(LiveSound, DISABLED_MeasureDropoutsAndPictureOffset)
{
    PulseServer pulse;
    REQUIRE_PULSE(pulse);
    const char* start = std::getenv("Q9_MEASURE_START");
    const char* exe = std::getenv("Q9_MEASURE_EXE");
    const char* preload = std::getenv("Q9_MEASURE_PRELOAD");
    const int startMs = start ? std::atoi(start) : 0;
    std::vector<std::string> env;
    if (preload)
        env = {std::string("LD_PRELOAD=") + preload, "Q9_SHIM_START_MS=" + std::to_string(startMs)};
    const LiveRun run = playLive(pulse, startMs, {}, env, exe ? exe : std::string(Q9_RUN_DIR) + "/quorblestration9");
    ASSERT_EQ(run.status, 0) << run.err;
    const HeardMusic heard(run.recording, decodedMusic(), msToFrames(startMs));
    std::vector<double> ahead = pictureAhead(run.frames, heard, run.frameZeroNs, rate);
    if (const char* dump = std::getenv("Q9_MEASURE_DUMP")) {
        std::FILE* f = std::fopen(dump, "w");
        for (size_t i = 0; i < run.frames.size() && f; ++i)
            std::fprintf(f, "%.1f %u %.1f\n", (run.frames[i].ns - run.frames[0].ns) / 1e6, run.frames[i].showMs,
                         ahead[i]);
        if (f)
            std::fclose(f);
        std::fputs(heard.describe().c_str(), stderr);
        std::fprintf(stderr, "first frame at recorded frame %lld\n",
                     static_cast<long long>((run.frames[0].ns - run.frameZeroNs) * rate / 1'000'000'000));
    }
    std::vector<double> size;
    for (double a : ahead)
        size.push_back(std::abs(a));
    std::printf("dropouts %d, silence inserted %.0f ms, music dropped %.0f ms, repeated %.0f ms, stray %lld, "
                "last music heard %.0f ms\n",
                heard.dropouts(), framesToMs(heard.insertedFrames()), framesToMs(heard.droppedFrames()),
                framesToMs(heard.repeatedFrames()), static_cast<long long>(heard.strayFrames()),
                framesToMs(heard.lastMusicFrame()));
    std::printf("frames %zu: picture ahead of sound (ms) median %.1f, p5 %.1f, p95 %.1f, min %.1f, max %.1f; "
                "|offset| median %.1f max %.1f\n",
                ahead.size(), quantile(ahead, 0.5), quantile(ahead, 0.05), quantile(ahead, 0.95), quantile(ahead, 0),
                quantile(ahead, 1), quantile(size, 0.5), quantile(size, 1));
}

} // namespace
