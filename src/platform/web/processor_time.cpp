// The browser tells a page nothing of its scheduling: the C library's
// clock() there is wall time, so CPU time is unknown, as is the threads'.
#include "platform/processor_time.h"

namespace platform {

int64_t processCpuNs() { return -1; }

ThreadsTime threadsTime() { return {}; }

} // namespace platform
