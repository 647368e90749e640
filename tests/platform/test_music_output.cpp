// The desktop's music output on SDL's dummy audio device, whose thread pulls
// the stream as a sound card's would: nothing before start, pulls on the
// audio thread from the position started at, the position heard moving on
// from there, and no pulls while stopped.
#include "platform/music_output.h"
#include "platform/tick_clock.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

TEST(MusicOutput, PullsOnItsOwnThreadFromTheStartAndNotWhileStopped)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    constexpr int rate = 44100;
    std::atomic<int64_t> pulled{0};
    std::atomic<int> channels{0};
    std::atomic<bool> onMainThread{false};
    const std::thread::id mainThread = std::this_thread::get_id();
    platform::MusicOutput output;
    ASSERT_TRUE(output.open(rate, 0, [&](float* out, int frames, int ch) {
        for (int i = 0; i < frames * ch; ++i)
            out[i] = 0.25f;
        channels = ch;
        onMainThread = onMainThread || std::this_thread::get_id() == mainThread;
        pulled += frames;
        return true;
    }));
    ASSERT_TRUE(output.isOpen());
    SDL_Delay(150);
    EXPECT_EQ(pulled.load(), 0) << "pulled before start";

    output.start(rate); // one second into the stream
    for (int i = 0; i < 300 && pulled < 3 * 4096; ++i)
        SDL_Delay(10);
    ASSERT_GE(pulled.load(), 3 * 4096) << "the device does not pull";
    EXPECT_EQ(channels.load(), 2);
    EXPECT_FALSE(onMainThread.load()) << "pulled on the main thread";
    const int64_t second = 1'000'000'000;
    const int64_t heard = output.heardNs(platform::monotonicNs());
    EXPECT_GE(heard, second) << "heard before the start position";
    EXPECT_LE(heard, second + pulled * second / rate) << "heard beyond what was pulled";
    SDL_Delay(100);
    EXPECT_GT(output.heardNs(platform::monotonicNs()), heard) << "the position heard stood still";

    output.stop();
    SDL_Delay(50); // a callback under way ends
    const int64_t atStop = pulled;
    SDL_Delay(300);
    EXPECT_EQ(pulled.load(), atStop) << "pulled while stopped";
    output.close();
    EXPECT_FALSE(output.isOpen());
}

} // namespace
