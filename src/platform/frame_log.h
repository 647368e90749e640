// A record of the show frames presented, for tests that compare the picture
// with the sound heard: the moment each frame is seen and its show time.
// Kept only when asked for: on the desktop Q9_FRAME_LOG=FILE, on a page
// `framelog` in its address. Main thread only.
#pragma once
#include <cstdint>
#include <memory>

namespace platform {

class FrameLog {
public:
    // Starts the record when asked for; otherwise every call does nothing.
    FrameLog();
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // A show frame at `showMs` was presented, to be seen at `seenNs`
    // (platform::monotonicNs's clock).
    void presented(int64_t seenNs, uint32_t showMs);

private:
    struct Record;
    std::unique_ptr<Record> record;
};

} // namespace platform
