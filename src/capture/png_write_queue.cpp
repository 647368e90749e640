/*
 * Bounds the pictures in memory by a count of taken slots, shared under one mutex and condition
 * variable by callers and a worker thread. Callers take a slot, reusing a spare buffer when there
 * is one, then copy and queue; the worker writes jobs in order, reports failures, then returns the
 * buffer and the slot.
 */
#include "capture/png_write_queue.h"

#include "platform/png_writer.h"

#include <algorithm>
#include <utility>

PngWriteQueue::PngWriteQueue(int slots_, FailureFn onFailure_, WriteFn write_)
    : slots(static_cast<size_t>(std::max(slots_, 1))), onFailure(std::move(onFailure_)), writeFn(std::move(write_))
{
    spare.reserve(slots); // giving a buffer back never allocates
    worker = std::thread([this] { run(); });
}

PngWriteQueue::PngWriteQueue(int slots_, FailureFn onFailure_)
    : PngWriteQueue(slots_, std::move(onFailure_), platform::writePngBottomUp)
{
}

PngWriteQueue::~PngWriteQueue()
{
    {
        // Set under the lock so the worker cannot miss it between its check and its wait.
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    worker.join();
}

std::vector<uint8_t> PngWriteQueue::takeSlot()
{
    std::unique_lock lock(mutex);
    // Counted before the copy, so at most `slots` buffers exist, those still being filled
    // included.
    changed.wait(lock, [this] { return taken < slots; });
    ++taken;
    if (spare.empty())
        return {};
    std::vector<uint8_t> buffer = std::move(spare.back());
    spare.pop_back();
    return buffer;
}

void PngWriteQueue::write(std::string path, int width, int height, const uint8_t* rgba)
{
    const size_t bytes = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 4;
    Job job{std::move(path), width, height, takeSlot()};
    // On a throw the slot is given back, or drain and later callers would wait for it forever.
    try {
        job.rgba.assign(rgba, rgba + bytes);
        const std::lock_guard lock(mutex);
        waiting.push_back(std::move(job));
    } catch (...) {
        {
            const std::lock_guard lock(mutex);
            --taken;
        }
        changed.notify_all();
        throw;
    }
    changed.notify_all();
}

void PngWriteQueue::drain()
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return taken == 0; });
}

void PngWriteQueue::run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || !waiting.empty(); });
        if (waiting.empty())
            return; // stopping, and everything queued is written
        Job job = std::move(waiting.front());
        waiting.pop_front();
        // Unlocked while encoding so that callers can queue meanwhile.
        lock.unlock();
        bool written = false;
        try {
            written = writeFn(job.path, job.width, job.height, job.rgba.data());
        } catch (...) {
            // out of memory for the encoder: this picture is lost, like a full disk
        }
        if (!written && onFailure)
            onFailure(job.path);
        lock.lock();
        // The slot is freed only after the write, so the picture being written still counts
        // against the limit.
        spare.push_back(std::move(job.rgba));
        --taken;
        changed.notify_all();
    }
}
