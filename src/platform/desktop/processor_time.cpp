// Linux: the process's CPU clock, and each thread's scheduler statistics
// (/proc/self/task/TID/schedstat: time on a processor, time waiting on a
// run queue, in nanoseconds).
#include "platform/processor_time.h"

#include <dirent.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace platform {

int64_t processCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

ThreadsTime threadsTime()
{
    ThreadsTime total;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return total;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/schedstat";
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            continue; // the thread has just ended
        long long run = 0, wait = 0;
        if (std::fscanf(file, "%lld %lld", &run, &wait) == 2) {
            total.runNs += run;
            total.waitNs += wait;
            total.known = true;
        }
        std::fclose(file);
    }
    closedir(tasks);
    return total;
}

} // namespace platform
