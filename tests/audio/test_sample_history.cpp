// The one structure the audio thread and the main thread share without a
// lock: a writer appends samples while a reader copies windows out of it.
// Every sample carries its own frame number, so a window the reader accepts
// must hold, at every place, that frame's sample or nothing.
#include "audio/sample_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {
using audio::SampleHistory;

// Whole numbers up to 2^22 are exact floats, and so is their mono mix; 0 is
// what the history gives for a frame it does not hold.
float sampleOf(int64_t frame) { return static_cast<float>(frame % (1 << 22) + 1); }

TEST(SampleHistory, EveryWindowAReaderAcceptsHoldsItsOwnFrames)
{
    auto history = std::make_unique<SampleHistory>();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::vector<float> stereo(2 * 1024);
        int64_t frame = 0;
        for (uint32_t seed = 1; !stop.load(std::memory_order_relaxed);) {
            seed = seed * 1664525u + 1013904223u;
            const int frames = 1 + static_cast<int>(seed >> 22); // 1 to 1024, as the decoder hands them
            if ((seed & 0xff) == 0) {
                frame += 5000; // a seek: the history starts again further on
                history->restartAt(frame);
                continue;
            }
            for (int i = 0; i < frames; ++i)
                stereo[2 * i] = stereo[2 * i + 1] = sampleOf(frame + i);
            history->appendStereo(stereo.data(), frames);
            frame += frames;
        }
    });

    constexpr int count = 512;
    std::vector<float> window(count);
    int accepted = 0, heldSamples = 0, wrong = 0;
    int64_t firstWrongFrame = -1;
    float firstWrongValue = 0.0f;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (uint32_t seed = 7; std::chrono::steady_clock::now() < until;) {
        seed = seed * 1664525u + 1013904223u;
        // From the newest samples back to beyond the oldest held.
        const int64_t endAt = history->end() - static_cast<int64_t>(seed % (SampleHistory::capacity + 8192));
        if (!history->copyWindow(endAt, window.data(), count))
            continue;
        ++accepted;
        for (int i = 0; i < count; ++i) {
            const int64_t frame = endAt - count + i;
            if (window[i] == 0.0f)
                continue;
            ++heldSamples;
            if (frame < 0 || window[i] != sampleOf(frame)) {
                if (wrong++ == 0) {
                    firstWrongFrame = frame;
                    firstWrongValue = window[i];
                }
            }
        }
    }
    stop = true;
    writer.join();
    EXPECT_EQ(wrong, 0) << "an accepted window held another frame's sample: frame " << firstWrongFrame << " read "
                        << firstWrongValue << ", not " << sampleOf(firstWrongFrame);
    EXPECT_GT(accepted, 1000) << "too few windows accepted to judge";
    EXPECT_GT(heldSamples, 100000) << "too few samples held to judge";
}

} // namespace
