#include "audio/music.h"
#include "ogg_fixture.h"
#include "message_boxes.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int rate = 44100;

std::string fixturePath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("q9_music_") + name)).string();
}

// Two seconds of a sine centred on `bin` of the 512-point analysis, then two
// seconds of silence.
std::string writeSineThenSilence(int bin, float amplitude)
{
    std::vector<float> samples(static_cast<size_t>(rate) * 4 * 2, 0.0f);
    const double freq = bin * static_cast<double>(rate) / 512.0;
    for (int i = 0; i < rate * 2; ++i) {
        const float v = amplitude * static_cast<float>(std::sin(2.0 * M_PI * freq * i / rate));
        samples[2 * i] = samples[2 * i + 1] = v;
    }
    const std::string path = fixturePath(("sine" + std::to_string(bin) + ".ogg").c_str());
    EXPECT_TRUE(writeOggFile(path, rate, 2, samples));
    return path;
}

// Plays `path` on SDL's dummy output and waits until the device has pulled
// enough to analyse, without a box.
void playLiveOnTheDummyDevice(const std::string& path)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    MessageBoxRecorder boxes;
    shutdownMusic(); // the next player made plays on the device
    initMusic(nullptr);
    loadMusic(path.c_str());
    playMusic(0.0);
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.text();
    for (int i = 0; i < 200 && musicHeardFrame() < 4096; ++i)
        SDL_Delay(10);
    ASSERT_GE(musicHeardFrame(), 4096);
}

TEST(MusicSpectrum, SineCentredOnABinPeaksThereWithHannNeighbours)
{
    const std::string path = writeSineThenSilence(20, 0.9f);
    const MusicSession session(MusicMode::offline);
    initMusic(nullptr);
    loadMusic(path.c_str());
    ASSERT_NE(musicStream, 0u);
    playMusic(0.0);
    musicPlayedFor(1000); // one second in: inside the sine
    float spectrum[musicSpectrumSize] = {};
    ASSERT_EQ(getMusicSpectrum(spectrum), musicSpectrumSize * sizeof(float));
    int peak = 0;
    for (int i = 0; i < musicSpectrumSize; ++i) {
        ASSERT_TRUE(std::isfinite(spectrum[i])) << i;
        if (spectrum[i] > spectrum[peak])
            peak = i;
    }
    EXPECT_EQ(peak, 20);
    EXPECT_NEAR(spectrum[20], 0.9f, 0.06f);
    // A Hann window puts half the peak into each neighbour and almost nothing beyond.
    EXPECT_NEAR(spectrum[19] / spectrum[20], 0.5f, 0.05f);
    EXPECT_NEAR(spectrum[21] / spectrum[20], 0.5f, 0.05f);
    EXPECT_LT(spectrum[23], 0.02f);
    EXPECT_LT(spectrum[17], 0.02f);

    musicPlayedFor(3000); // in the silence
    ASSERT_NE(getMusicSpectrum(spectrum), 0xFFFFFFFFu);
    for (int i = 0; i < musicSpectrumSize; ++i)
        EXPECT_LT(spectrum[i], 1e-4f) << i;

    musicPlayedFor(10000); // past the end of the stream
    ASSERT_NE(getMusicSpectrum(spectrum), 0xFFFFFFFFu);
    for (int i = 0; i < musicSpectrumSize; ++i)
        EXPECT_EQ(spectrum[i], 0.0f) << i;
    shutdownMusic();
}

TEST(MusicSpectrum, StartPositionSeeksIntoTheStream)
{
    const std::string path = writeSineThenSilence(40, 0.8f);
    const MusicSession session(MusicMode::offline);
    initMusic(nullptr);
    loadMusic(path.c_str());
    playMusic(2.5); // into the silence
    musicPlayedFor(100);
    float spectrum[musicSpectrumSize] = {};
    getMusicSpectrum(spectrum);
    EXPECT_LT(spectrum[40], 1e-3f);
    EXPECT_GE(musicHeardFrame(), static_cast<int64_t>(2.5 * rate));
    shutdownMusic();
}

TEST(MusicFailures, MissingFileShowsTwoBoxesInOrderAndStaysSilent)
{
    MessageBoxRecorder boxes;
    const MusicSession session(MusicMode::offline);
    initMusic(nullptr);
    loadMusic("no-such-music.ogg");
    playMusic(0.0);
    EXPECT_EQ(boxes.lines(), (std::vector<std::string>{"BASS: BASS error, file not found?",
                                                       "BASS: BASS error, can not play stream?"}));
    float spectrum[musicSpectrumSize] = {};
    EXPECT_EQ(getMusicSpectrum(spectrum), 0xFFFFFFFFu);
    for (float v : spectrum)
        EXPECT_EQ(v, 0.0f);
    shutdownMusic();
}

TEST(MusicFailures, NoAudioDeviceShowsAllThreeBoxes)
{
    const std::string path = writeSineThenSilence(10, 0.5f);
    setenv("SDL_AUDIODRIVER", "q9-no-such-driver", 1);
    MessageBoxRecorder boxes;
    const MusicSession session(MusicMode::live);
    initMusic(nullptr);
    loadMusic(path.c_str());
    playMusic(0.0);
    EXPECT_EQ(boxes.lines(), (std::vector<std::string>{"BASS: BASS error", "BASS: BASS error, file not found?",
                                                       "BASS: BASS error, can not play stream?"}));
    EXPECT_EQ(musicStream, 0u);
    shutdownMusic();
}

TEST(MusicLive, DummyDevicePlaysAndAnalysesWhatIsHeard)
{
    const std::string path = writeSineThenSilence(30, 0.7f);
    ASSERT_NO_FATAL_FAILURE(playLiveOnTheDummyDevice(path));
    float spectrum[musicSpectrumSize] = {};
    ASSERT_NE(getMusicSpectrum(spectrum), 0xFFFFFFFFu);
    EXPECT_NEAR(spectrum[30], 0.7f, 0.07f);
    shutdownMusic();
}

// The position heard, and with it the spectrum's window, moves on at real
// speed between the device's callbacks instead of once per buffer.
TEST(MusicLive, HeardFrameMovesOnBetweenCallbacks)
{
    const std::string path = writeSineThenSilence(12, 0.5f);
    ASSERT_NO_FATAL_FAILURE(playLiveOnTheDummyDevice(path));
    const auto begin = std::chrono::steady_clock::now();
    auto elapsedFrames = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() * rate;
    };
    int64_t last = musicHeardFrame();
    double lastAt = elapsedFrames();
    int moves = 0;
    for (int i = 0; i < 150; ++i) {
        SDL_Delay(2);
        const int64_t now = musicHeardFrame();
        const double at = elapsedFrames();
        // A step beyond the time passed is callback jitter, far below a
        // buffer (4096 frames).
        EXPECT_LT(static_cast<double>(now - last) - (at - lastAt), 2048.0) << "step at sample " << i;
        moves += now > last ? 1 : 0;
        last = now;
        lastAt = at;
    }
    EXPECT_GT(moves, 100) << "the position stood still between callbacks";
    shutdownMusic();
}

// A stream opened while the device pulls on its thread (no stop before) is
// opened under the lock the audio thread decodes under: the device plays
// on from one stream or the other, never from a decoder half replaced. The
// sanitizer builds see a race here at once; a plain build mostly crashes.
TEST(MusicLive, OpeningAStreamWhileTheDevicePullsKeepsItPlaying)
{
    const std::string first = writeSineThenSilence(24, 0.6f);
    const std::string second = writeSineThenSilence(48, 0.6f);
    setenv("Q9_AUDIO_BUFFER_FRAMES", "256", 1); // many pulls, each a chance to meet an open
    playLiveOnTheDummyDevice(first);
    unsetenv("Q9_AUDIO_BUFFER_FRAMES");
    ASSERT_FALSE(HasFatalFailure());
    MessageBoxRecorder boxes;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        loadMusic((i % 2 ? first : second).c_str());
        ASSERT_NE(musicStream, 0u) << "open " << i;
    }
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.text();
    const int64_t from = musicHeardFrame();
    for (int i = 0; i < 200 && musicHeardFrame() < from + 8192; ++i)
        SDL_Delay(10);
    EXPECT_GE(musicHeardFrame(), from + 8192) << "the device stopped playing";
    float spectrum[musicSpectrumSize] = {};
    ASSERT_NE(getMusicSpectrum(spectrum), 0xFFFFFFFFu);
    for (int i = 0; i < musicSpectrumSize; ++i)
        ASSERT_TRUE(std::isfinite(spectrum[i])) << i;
    shutdownMusic();
}

// Stopped and played again from elsewhere, as a page's "Play again" does:
// what is heard and analysed comes from the new position, with nothing said.
TEST(MusicLive, PlaysAgainFromAnotherPositionAfterStopping)
{
    const std::string path = writeSineThenSilence(30, 0.7f);
    ASSERT_NO_FATAL_FAILURE(playLiveOnTheDummyDevice(path));
    stopMusic();
    EXPECT_EQ(musicStream, 0u);
    float spectrum[musicSpectrumSize] = {};
    EXPECT_EQ(getMusicSpectrum(spectrum), 0xFFFFFFFFu) << "nothing plays after the stop";

    MessageBoxRecorder boxes;
    initMusic(nullptr);
    loadMusic(path.c_str());
    playMusic(2.5); // into the silence
    EXPECT_TRUE(boxes.boxes.empty());
    const int64_t from = rate * 5 / 2;
    for (int i = 0; i < 200 && musicHeardFrame() < from + 4096; ++i)
        SDL_Delay(10);
    EXPECT_GE(musicHeardFrame(), from + 4096);
    EXPECT_LT(musicHeardFrame(), from + rate) << "the position went on from the first play";
    ASSERT_NE(getMusicSpectrum(spectrum), 0xFFFFFFFFu);
    EXPECT_LT(spectrum[30], 0.01f) << "the sine of the first play was analysed";
    shutdownMusic();
}

// A mono stream at a rate other than the device's: SDL converts, and the
// show counts and analyses in the stream's own frames.
class MusicAtOtherRates : public ::testing::TestWithParam<int> {};

// One second of a 1 kHz tone, then one second of silence, mono.
std::string writeMonoTone(int streamRate)
{
    std::vector<float> samples(static_cast<size_t>(streamRate) * 2, 0.0f);
    for (int i = 0; i < streamRate; ++i)
        samples[static_cast<size_t>(i)] = 0.8f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / streamRate));
    const std::string path = fixturePath(("tone" + std::to_string(streamRate) + ".ogg").c_str());
    EXPECT_TRUE(writeOggFile(path, streamRate, 1, samples));
    return path;
}

int peakBin(const float* spectrum)
{
    return static_cast<int>(std::max_element(spectrum, spectrum + musicSpectrumSize) - spectrum);
}

TEST_P(MusicAtOtherRates, ToneKeepsItsPitchAndLength)
{
    const int streamRate = GetParam();
    const std::string path = writeMonoTone(streamRate);
    const int toneBin = static_cast<int>(std::lround(1000.0 * 512 / streamRate));
    float spectrum[musicSpectrumSize] = {};

    // Offline, on the clock: the tone lasts exactly its second.
    const MusicSession session(MusicMode::offline);
    initMusic(nullptr);
    loadMusic(path.c_str());
    playMusic(0.0);
    musicPlayedFor(950);
    getMusicSpectrum(spectrum);
    EXPECT_EQ(peakBin(spectrum), toneBin);
    EXPECT_GT(spectrum[toneBin], 0.3f);
    musicPlayedFor(1050 + 512 * 1000 / streamRate);
    getMusicSpectrum(spectrum);
    EXPECT_LT(spectrum[toneBin], 0.01f) << "the tone outlasted its second";
    shutdownMusic();

    // Live on the dummy device: the same tone in the same bin.
    ASSERT_NO_FATAL_FAILURE(playLiveOnTheDummyDevice(path));
    ASSERT_LT(musicHeardFrame(), streamRate) << "the test needs the tone still playing";
    getMusicSpectrum(spectrum);
    EXPECT_EQ(peakBin(spectrum), toneBin);
    shutdownMusic();
}

INSTANTIATE_TEST_SUITE_P(Rates, MusicAtOtherRates, ::testing::Values(48000, 22050));

} // namespace
