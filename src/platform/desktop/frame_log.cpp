// Q9_FRAME_LOG=FILE: one line per presented show frame,
// "<CLOCK_MONOTONIC ns> <show time ms>".
#include "platform/frame_log.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace platform {

struct FrameLog::Record {
    std::FILE* file;
    ~Record() { std::fclose(file); }
};

FrameLog::FrameLog()
{
    const char* path = std::getenv("Q9_FRAME_LOG");
    if (std::FILE* file = path && *path ? std::fopen(path, "w") : nullptr)
        record.reset(new Record{file});
}

FrameLog::~FrameLog() = default;

void FrameLog::presented(int64_t seenNs, uint32_t showMs)
{
    if (record)
        std::fprintf(record->file, "%" PRId64 " %u\n", seenNs, showMs);
}

} // namespace platform
