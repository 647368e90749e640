// The page runs on one thread and the browser tells nothing of its
// scheduling: the CPU time is the C library's, the threads' time unknown.
#include "platform/processor_time.h"

#include <ctime>

namespace platform {

int64_t processCpuNs() { return static_cast<int64_t>(std::clock()) * (1'000'000'000 / CLOCKS_PER_SEC); }

ThreadsTime threadsTime() { return {}; }

} // namespace platform
