/*
 * Runs a program fed through a pipe on its standard input: programOnPath checks the program can be
 * found, start spawns it with the pipe's read end as descriptor 0, write pushes bytes through the
 * write end, and finish closes that end so the child sees end of input, then waits for its exit
 * status. The destructor finishes a child still running.
 */
#include "platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

bool programOnPath(const std::string& program)
{
    // A name containing a slash is checked as a path itself, not searched for.
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    // Using <= lets a trailing colon yield one final empty entry.
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty PATH entry means the current folder: "PATH=:/usr/bin" tries "./prog" first.
        if (dir.empty())
            dir = ".";
        const std::string candidate = dir + "/" + program;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

ChildProcess::~ChildProcess()
{
    if (running())
        finish();
}

bool ChildProcess::start(const std::vector<std::string>& argv, std::string& error)
{
    if (argv.empty() || !programOnPath(argv[0])) {
        error = (argv.empty() ? std::string("(nothing)") : argv[0]) + " was not found on the PATH";
        return false;
    }
    // A child that dies must show up as a failed write, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads the pipe as standard input and closes both original descriptors; holding the
    // write end open would keep it from ever seeing end of input.
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = -1;
    const int rc = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent keeps only the write end.
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        error = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    pid = child;
    pipeFd = fds[1];
    return true;
}

bool ChildProcess::write(const void* data, size_t size)
{
    if (pipeFd < 0)
        return false;
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        // A partial write advances and loops; EINTR is retried, and any other error, such as a
        // closed pipe with SIGPIPE ignored, returns false.
        const ssize_t n = ::write(pipeFd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ChildProcess::finish()
{
    if (pipeFd >= 0) {
        close(pipeFd);
        pipeFd = -1;
    }
    if (pid <= 0)
        return false;
    int status = 0;
    // Retries only when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    pid = -1;
    // True only for a normal exit with status 0; death by a signal is false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace platform
