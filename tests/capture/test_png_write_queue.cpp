// The queue that writes frames as PNG on a worker keeps their order and
// contents, holds at most its slots, and reports each picture that could
// not be written; the show names such a frame and writes the others.
#include "capture/png_write_queue.h"
#include "png_pictures.h"
#include "show_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(PngWriteQueue, WritesEveryPictureQueuedWithItsOwnPixelsBeforeItIsDestroyed)
{
    const fs::path dir = freshDir("queue");
    constexpr int w = 160, h = 90, count = 7;
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<std::string> failed;
    {
        PngWriteQueue queue(2, [&](const std::string& path) { failed.push_back(path); });
        // One buffer refilled for every frame, as the capture does: the queue
        // must have copied each picture before write returns.
        std::vector<uint8_t> frame;
        for (int i = 0; i < count; ++i) {
            pictures.push_back(makePicture(w, h, Fill::noise, 100 + i));
            frame = pictures.back();
            queue.write((dir / ("f" + std::to_string(i) + ".png")).string(), w, h, frame.data());
            std::fill(frame.begin(), frame.end(), uint8_t{0});
        }
    } // destroyed at once: the worker still writes what was queued
    EXPECT_TRUE(failed.empty());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(differenceFromFile(dir / ("f" + std::to_string(i) + ".png"), w, h, pictures[i]), "")
            << "picture " << i;
    fs::remove_all(dir);
}

// A writer that records what it was given and holds each picture until let go.
class HeldWriter {
public:
    bool write(const std::string& path, int, int, const uint8_t* rgba)
    {
        std::unique_lock lock(mutex);
        started.push_back(path);
        firstBytes.push_back(rgba[0]);
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        return path.find("bad") == std::string::npos;
    }
    void letGo()
    {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool waitForStarts(size_t n)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return started.size() >= n; });
    }
    std::vector<std::string> startedPaths()
    {
        const std::lock_guard lock(mutex);
        return started;
    }
    std::vector<uint8_t> firstBytes;

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> started;
    bool open = false;
};

TEST(PngWriteQueue, HoldsAtMostItsSlotsAndWritesInOrder)
{
    HeldWriter writer;
    std::vector<std::string> failed;
    PngWriteQueue queue(
        2, [&](const std::string& path) { failed.push_back(path); },
        [&](const std::string& path, int w, int h, const uint8_t* rgba) { return writer.write(path, w, h, rgba); });
    const uint8_t pixel[4] = {1, 2, 3, 4};
    const uint8_t other[4] = {9, 9, 9, 9};
    queue.write("a", 1, 1, pixel);
    ASSERT_TRUE(writer.waitForStarts(1));
    queue.write("b", 1, 1, other); // the second slot: returns at once
    // A third picture waits while the first two are still being handled.
    std::atomic<bool> thirdQueued = false;
    auto third = std::async(std::launch::async, [&] {
        queue.write("c", 1, 1, pixel);
        thirdQueued = true;
    });
    EXPECT_EQ(third.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "a third picture was taken while two slots were full";
    EXPECT_FALSE(thirdQueued);
    writer.letGo();
    third.get();
    queue.drain();
    EXPECT_EQ(writer.startedPaths(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(writer.firstBytes, (std::vector<uint8_t>{1, 9, 1}));
    EXPECT_TRUE(failed.empty());
}

TEST(PngWriteQueue, ReportsEachPictureThatFailedAndGoesOnWithTheRest)
{
    HeldWriter writer;
    writer.letGo();
    std::vector<std::string> failed;
    {
        PngWriteQueue queue(
            2, [&](const std::string& path) { failed.push_back(path); },
            [&](const std::string& path, int w, int h, const uint8_t* rgba) { return writer.write(path, w, h, rgba); });
        const uint8_t pixel[4] = {1, 2, 3, 4};
        for (const char* path : {"one", "bad-two", "three", "bad-four", "five"})
            queue.write(path, 1, 1, pixel);
        queue.drain();
        EXPECT_EQ(failed, (std::vector<std::string>{"bad-two", "bad-four"}));
    }
    EXPECT_EQ(writer.startedPaths().size(), 5u);
}

// The real show: a frame or loading screen whose file cannot be made is
// named on stderr, every other one is still written in full, and the run
// ends in failure with an exact count, so a script cannot take it for a
// whole set.
TEST(FramesFolder, AFrameThatCannotBeWrittenIsNamedAndTheOthersAreWritten)
{
    struct Case {
        std::vector<std::string> blocked; // made folders, so no file can take their names
        std::string summary;
    };
    const Case cases[] = {
        {{"frame_000002.png"}, "wrote 5 of 6 frames to DIR; 1 could not be written"},
        {{"frame_000002.png", "loading_07.png"},
         "wrote 5 of 6 frames and 34 of 35 loading screens to DIR; 2 could not be written"},
    };
    for (const Case& c : cases) {
        const fs::path dir = freshDir("show");
        for (const std::string& name : c.blocked)
            fs::create_directory(dir / name);
        const ShowRun r =
            runShowProcess("--window --width=64 --height=36 --fps=1 --start=80000 --frames=" + dir.string());
        EXPECT_EQ(r.status, 1) << r.err;
        for (const std::string& name : c.blocked)
            EXPECT_NE(r.err.find("cannot write " + (dir / name).string()), std::string::npos) << r.err;
        std::string summary = c.summary;
        summary.replace(summary.find("DIR"), 3, dir.string());
        EXPECT_NE(r.err.find(summary), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("wrote 6 frames"), std::string::npos) << r.err;
        for (int i : {0, 1, 3, 4, 5}) {
            const Picture p = loadPicture(dir / ("frame_00000" + std::to_string(i) + ".png"));
            EXPECT_EQ(p.w, 64) << "frame " << i;
            EXPECT_EQ(p.h, 36) << "frame " << i;
        }
        fs::remove_all(dir);
    }
}

} // namespace
