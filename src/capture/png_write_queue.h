// Writes frames as PNG files on a worker thread while the next frame is
// drawn. At most `slots` pictures are waiting or being written; a caller
// beyond that waits, so memory stays flat however slow the disk is.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PngWriteQueue {
public:
    // Writes one picture (see platform::writePngBottomUp); false on failure.
    using WriteFn = std::function<bool(const std::string& path, int width, int height, const uint8_t* rgba)>;
    // Told the path of each picture that could not be written, on the worker.
    using FailureFn = std::function<void(const std::string& path)>;

    PngWriteQueue(int slots, FailureFn onFailure, WriteFn write);
    PngWriteQueue(int slots, FailureFn onFailure); // writes with platform::writePngBottomUp
    // Writes everything queued, then ends the worker.
    ~PngWriteQueue();
    PngWriteQueue(const PngWriteQueue&) = delete;
    PngWriteQueue& operator=(const PngWriteQueue&) = delete;

    // Copies the picture (width x height RGBA, bottom row first) and queues
    // it for `path`; waits while every slot is taken. Pictures are written
    // in the order given.
    void write(std::string path, int width, int height, const uint8_t* rgba);
    // Returns once everything queued so far has been written or has failed.
    void drain();

private:
    struct Job {
        std::string path;
        int width;
        int height;
        std::vector<uint8_t> rgba;
    };
    void run();
    std::vector<uint8_t> takeSlot();

    const size_t slots;
    const FailureFn onFailure;
    const WriteFn writeFn;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> waiting;
    std::vector<std::vector<uint8_t>> spare; // buffers of finished jobs, reused
    size_t taken = 0;                        // slots queued, being filled or being written
    bool stopping = false;
    std::thread worker; // last: starts once everything above exists
};
