// How much processor time this process got, for a benchmark that must say
// when the machine was busy: its CPU time, and what its threads had of the
// processors (time running, and time ready to run but kept waiting for a
// processor by other work). Any thread; each call reads the system afresh.
#pragma once
#include <cstdint>

namespace platform {

// CPU time of the whole process (all its threads), in nanoseconds; -1
// where the system does not tell.
int64_t processCpuNs();

struct ThreadsTime {
    int64_t runNs = 0;  // summed over the threads alive now
    int64_t waitNs = 0; // ready to run but waiting for a processor
    bool known = false; // false where the system does not tell
};
// Totals since each thread began; compare two readings around a stretch in
// which no thread starts or ends.
ThreadsTime threadsTime();

} // namespace platform
