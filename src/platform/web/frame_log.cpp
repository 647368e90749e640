// With `framelog` in the address the page keeps window.q9.frameLog, an
// array of [seen, show time] pairs in milliseconds, the moment on
// performance.now()'s clock.
#include "platform/frame_log.h"

#include <emscripten.h>

namespace platform {
namespace {
// clang-format off
EM_JS(int, pageWantsFrameLog, (), { return window.q9 && Array.isArray(window.q9.frameLog) ? 1 : 0; });
// clang-format on

// clang-format off
EM_JS(void, logToPage, (double seenMs, double showMs), { window.q9.frameLog.push([ seenMs, showMs ]); });
// clang-format on
} // namespace

struct FrameLog::Record {};

FrameLog::FrameLog()
{
    if (pageWantsFrameLog())
        record = std::make_unique<Record>();
}

FrameLog::~FrameLog() = default;

void FrameLog::presented(int64_t seenNs, uint32_t showMs)
{
    if (record)
        logToPage(static_cast<double>(seenNs) / 1e6, showMs);
}

} // namespace platform
