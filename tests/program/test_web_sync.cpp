// The page in a real browser window on a real X server (Xvfb) and a real
// PulseAudio server, the sink's monitor recorded and the screen grabbed:
// the music is heard without gaps, each frame the page shows is drawn for
// the music heard when it is seen, and the show's hard cuts appear on the
// screen with the music heard then, also when the page's thread is busy.
// tests/web/play_page.cjs plays the page and hands over its frame log. The
// site is the one configured (Q9_WEB_SITE), or Q9_SITE's.
#include "heard_music.h"
#include "pulse_server.h"
#include "screen_grab.h"
#include "show_process.h"
#include "xvfb_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

// CMake passes what was configured; empty when nothing was.
#ifndef Q9_WEB_SITE
#define Q9_WEB_SITE ""
#endif
#ifndef Q9_WEB_NODE_MODULES
#define Q9_WEB_NODE_MODULES ""
#endif

namespace {

constexpr int rate = MonitorRecording::rate;
constexpr int showEndMs = 86000;
// From the star field on: long enough for dozens of busy spells and five
// cuts that change the whole picture at once; short enough for the suite.
constexpr int startMs = 43000;
const std::vector<uint32_t> cutsMs = {44000, 48000, 54000, 70000, 80000};

int64_t msToFrames(double ms) { return static_cast<int64_t>(ms * rate / 1000.0); }
double framesToMs(int64_t frames) { return static_cast<double>(frames) * 1000.0 / rate; }
int64_t recordedFrameNs(const MonitorRecording& recording, int64_t frame)
{
    return recording.frameZeroNs() + frame * 1'000'000'000 / rate;
}

struct PageRun {
    const char* name;
    std::string browser;    // as browser.cjs names it
    const char* executable; // what must be installed for it
    int busyMs;             // the page's thread kept busy this long every second
};

void PrintTo(const PageRun& run, std::ostream* os) { *os << run.name; }

std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Where puppeteer-core was installed (web/install-test-tools.sh).
std::string nodeModules()
{
    const std::string configured = Q9_WEB_NODE_MODULES;
    return envOr("Q9_WEB_NODE_MODULES",
                 configured.empty() ? std::string(Q9_SOURCE_DIR) + "/build-web/npm/node_modules" : configured);
}

std::string missingProgram(const PageRun& run)
{
    const char* chosenBy = run.browser == "firefox"  ? "Q9_FIREFOX"
                           : run.browser == "webkit" ? "Q9_WEBKIT_DRIVER"
                                                     : "Q9_CHROMIUM";
    const std::string browser = envOr(chosenBy, run.executable);
    for (const std::string& program : {std::string("node"), std::string("pulseaudio"), std::string("parec"),
                                       std::string("Xvfb"), std::string("ffmpeg"), browser})
        if (!commandExists(program.c_str()))
            return program;
    if (run.browser == "webkit") {
        // What WebKitWebDriver starts (tests/web/webdriver.cjs).
        const std::string miniBrowser = envOr("Q9_MINIBROWSER", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser");
        return std::filesystem::exists(miniBrowser) ? std::string() : miniBrowser;
    }
    const std::string modules = nodeModules();
    if (!std::filesystem::exists(modules + "/puppeteer-core"))
        return "puppeteer-core in " + modules + " (web/install-test-tools.sh)";
    return {};
}

const std::vector<int16_t>& decodedMusic()
{
    static const std::vector<int16_t> music = decodeMusicS16(std::string(Q9_RUN_DIR) + "/vemo.ogg");
    return music;
}

// The server to play through, and where browser.cjs finds puppeteer-core.
std::vector<std::string> childEnvironment(const PulseServer& pulse)
{
    std::vector<std::string> env = pulse.environment();
    env.push_back("Q9_WEB_NODE_MODULES=" + nodeModules());
    return env;
}

// The measure the bounds below rest on: each gap a listener hears in the
// music is found at its length, whether the music waited behind it or it
// took the music's place, and music passed over without a pause is told.
TEST(HeardMusic, FindsEachGapHeardAndMusicSkipped)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> sample(-20000, 20000);
    std::vector<int16_t> music(2 * 3 * rate);
    for (int16_t& v : music)
        v = static_cast<int16_t>(sample(random));
    std::vector<int16_t> recording(2 * msToFrames(100));
    const auto play = [&](double fromMs, double toMs) {
        recording.insert(recording.end(), music.begin() + 2 * msToFrames(fromMs), music.begin() + 2 * msToFrames(toMs));
    };
    const auto silence = [&](double ms) { recording.insert(recording.end(), 2 * msToFrames(ms), 0); };
    play(0, 500);
    silence(30); // the music waits
    play(500, 1200);
    silence(70); // in its place
    play(1270, 2000);
    silence(40); // 40 ms waited, 20 ms lost
    play(2020, 2500);
    const HeardMusic heard(recording, music, 0);
    EXPECT_EQ(heard.pieces().size(), 4u) << heard.describe();
    EXPECT_EQ(heard.gaps(), 3);
    EXPECT_EQ(heard.gapFrames(), msToFrames(30) + msToFrames(70) + msToFrames(40));
    EXPECT_EQ(heard.longestGapFrames(), msToFrames(70));
    EXPECT_EQ(heard.insertedFrames(), msToFrames(30) + msToFrames(20));
    EXPECT_EQ(heard.skippedFrames(), 0);

    std::vector<int16_t> skipping(music.begin(), music.begin() + 2 * msToFrames(1000));
    skipping.insert(skipping.end(), music.begin() + 2 * msToFrames(1300), music.begin() + 2 * msToFrames(2000));
    EXPECT_EQ(HeardMusic(skipping, music, 0, msToFrames(1000)).skippedFrames(), msToFrames(1300) - msToFrames(1000));
}

class WebSync : public ::testing::TestWithParam<PageRun> {};

TEST_P(WebSync, PictureKeepsToTheMusicHeardWithoutGaps)
{
    const PageRun& param = GetParam();
    const std::string site = envOr("Q9_SITE", Q9_WEB_SITE);
    if (site.empty())
        GTEST_SKIP() << "no site configured (./bootstrap.sh web build, then Q9_WEB_SITE or Q9_SITE)";
    if (const std::string missing = missingProgram(param); !missing.empty())
        GTEST_SKIP() << "needs " << missing << " (./bootstrap.sh test installs it)";
    ASSERT_TRUE(std::filesystem::exists(site + "/index.html")) << "no site in " << site;
    PulseServer pulse;
    ASSERT_FALSE(pulse.server().empty()) << "the PulseAudio server did not start";
    XvfbServer x(800, 600);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";

    const std::string log = (std::filesystem::temp_directory_path() /
                             ("q9pageframes_" + std::to_string(::getpid()) + "_" + param.name + ".txt"))
                                .string();
    MonitorRecording recording(pulse);
    ScreenGrab grab(x.display());
    ASSERT_TRUE(grab.started());
    std::string err;
    int status = -1;
    {
        ShowChild player({std::string(Q9_SOURCE_DIR) + "/tests/web/play_page.cjs", site, log,
                          "--browser=" + param.browser, "--start=" + std::to_string(startMs),
                          "--busy=" + std::to_string(param.busyMs), "--display=" + x.display()},
                         childEnvironment(pulse), "node");
        // Loading, the show's last 26 s and closing; a starved machine takes longer.
        if (!player.waitFor(std::chrono::minutes(6))) {
            player.signalWhen(
                SIGTERM, [] { return true; }, std::chrono::seconds(1));
            player.waitFor(std::chrono::seconds(20));
        }
        status = player.status();
        err = player.err();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    grab.stop();
    recording.stop();
    std::vector<FrameTime> frames = readFrameLog(log);
    std::filesystem::remove(log);
    ASSERT_EQ(status, 0) << "playing the page failed:\n" << err;
    ASSERT_FALSE(frames.empty()) << err;

    // A page whose music skips forward is followed 10 s ahead.
    const HeardMusic heard(recording.samples(), decodedMusic(), msToFrames(startMs), msToFrames(10000));
    ASSERT_FALSE(heard.pieces().empty()) << "no music was recorded\n" << err;
    SCOPED_TRACE(heard.describe());
    const HeardPiece& first = heard.pieces().front();
    const HeardPiece& last = heard.pieces().back();
    const double heardSpanMs = framesToMs(last.recEnd - first.recStart);
    const double musicSpanMs = framesToMs(last.musicEnd() - first.musicStart);

    // Frames from a second into the music until its end.
    const int64_t fromNs = recordedFrameNs(recording, first.recStart) + 1'000'000'000;
    const int64_t untilNs = recordedFrameNs(recording, last.recEnd);
    std::erase_if(frames, [&](const FrameTime& f) { return f.ns > untilNs; });
    const std::vector<double> ahead = pictureAhead(frames, heard, recording.frameZeroNs(), rate, fromNs);
    const std::vector<CutSeen> cuts = findCuts(grab.pictures(), heard, recording.frameZeroNs(), rate, cutsMs);
    const std::vector<double> seen = cutOffsets(cuts);
    std::printf("%s, as seen: picture minus sound at %zu of %zu cuts (ms) median %.1f, from %.1f to %.1f; "
                "%zu pictures grabbed\n%s",
                param.name, cuts.size(), cutsMs.size(), quantile(seen, 0.5), quantile(seen, 0), quantile(seen, 1),
                grab.pictures().size(), describeCuts(cuts).c_str());
    std::printf("%s: picture minus sound (ms) median %.1f, p5 %.1f, p95 %.1f over %zu frames; "
                "%d gaps, %.0f ms in all (silence inserted %.0f ms), longest %.0f ms; music dropped %.0f ms, "
                "skipped %.0f ms; heard span minus music span %.0f ms (%.1f s of music)\n%s",
                param.name, quantile(ahead, 0.5), quantile(ahead, 0.05), quantile(ahead, 0.95), ahead.size(),
                heard.gaps(), framesToMs(heard.gapFrames()), framesToMs(heard.insertedFrames()),
                framesToMs(heard.longestGapFrames()), framesToMs(heard.droppedFrames()),
                framesToMs(heard.skippedFrames()), heardSpanMs - musicSpanMs, musicSpanMs / 1000.0, err.c_str());

    // A few ms where the stream starts have been heard off the decoded
    // samples; music resampled or broken up is seconds of it.
    EXPECT_LE(framesToMs(heard.strayFrames()), 50.0) << "recorded sound that is not the decoded music";
    EXPECT_EQ(heard.repeatedFrames(), 0) << "music heard twice";
    EXPECT_NEAR(framesToMs(first.musicStart), startMs, 50.0) << "the music did not start where the page was asked to";
    EXPECT_GE(framesToMs(heard.lastMusicFrame()), showEndMs - 500.0) << "the end of the music was not heard";
    // A page that feeds the music from its own thread goes silent whenever
    // that thread is held up: 0.66 to 4.1 s in all here, in gaps as long as
    // the busy spells. The browsers' own outputs run dry now and then even
    // on a quiet machine, for some tens of ms (Firefox: 53.5 ms in two gaps).
    EXPECT_LE(framesToMs(heard.gapFrames()), 250.0) << "gaps in the music";
    EXPECT_LE(framesToMs(heard.longestGapFrames()), 100.0) << "a gap in the music";
    EXPECT_EQ(heard.skippedFrames(), 0) << "music skipped";
    ASSERT_GT(ahead.size(), 100u) << "too few frames while the music played";
    EXPECT_LT(std::abs(quantile(ahead, 0.5)), 30.0) << "the picture does not keep to the music heard";
    // As the viewer sees it: a cut may be lost to a stall of the grab, most
    // must be seen, each within a quarter of a second of the music heard
    // (old faults: the picture seconds off, music gaps seconds long).
    ASSERT_GT(grab.pictures().size(), 60u * 20) << "the screen was not grabbed\n" << grab.log();
    ASSERT_GE(cuts.size(), cutsMs.size() - 1) << describeCuts(cuts);
    for (const CutSeen& c : cuts)
        EXPECT_LT(std::abs(c.pictureMinusSoundMs), 250.0) << "cut at " << c.showMs << " ms";
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebSync,
                         ::testing::Values(PageRun{"chromiumQuiet", "chromium", "chromium", 0},
                                           PageRun{"chromiumBusyPage", "chromium", "chromium", 150},
                                           PageRun{"firefoxQuiet", "firefox", "firefox-esr", 0},
                                           PageRun{"firefoxBusyPage", "firefox", "firefox-esr", 150},
                                           PageRun{"webkitQuiet", "webkit", "WebKitWebDriver", 0},
                                           PageRun{"webkitBusyPage", "webkit", "WebKitWebDriver", 150}),
                         [](const ::testing::TestParamInfo<PageRun>& info) { return std::string(info.param.name); });

} // namespace
