// A page cannot start programs: recording (ffmpeg) is a desktop feature.
#include "platform/child_process.h"

namespace platform {

ChildProcess::~ChildProcess() = default;

bool ChildProcess::start(const std::vector<std::string>& argv, std::string& error)
{
    error = "cannot start " + (argv.empty() ? std::string("a program") : argv.front()) + " in a web browser";
    return false;
}

// No pipe is ever opened here.
bool ChildProcess::write(const void*, size_t) { return pipeFd >= 0; }

bool ChildProcess::finish() { return false; }

bool programOnPath(const std::string&) { return false; }

} // namespace platform
