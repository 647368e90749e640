// Programs the tests start: the child's half of fork/exec, and one guard
// that owns a started child and reaps it on every path.
#pragma once
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// The child's half of fork/exec: standard input on /dev/null, output where
// asked (else /dev/null), in `workDir` when one is named, the environment
// adjusted, then the program. Call only in the forked child.
// "NAME=value" in `env` sets, a bare "NAME" unsets. `argv[0]` is looked up
// on PATH unless it names a path. Exits with 126 when it cannot enter
// `workDir`, 127 when it cannot run the program.
[[noreturn]] inline void execChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                   int outFd = -1, int errFd = -1, const std::string& workDir = "")
{
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(outFd >= 0 ? outFd : null, 1);
    ::dup2(errFd >= 0 ? errFd : null, 2);
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0)
        ::_exit(126);
    for (const std::string& e : env) {
        const size_t eq = e.find('=');
        if (eq == std::string::npos)
            ::unsetenv(e.c_str());
        else
            ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

struct ChildOptions {
    int outFd = -1;           // standard output, else /dev/null
    int errFd = -1;           // standard error, else /dev/null
    std::string workDir;      // where the child runs, else here
    int stopSignal = SIGTERM; // what ends a child still running at destruction
};

// One child process running `argv` (see execChild). A child still running
// when the guard goes is sent its stop signal and reaped.
class ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                          const ChildOptions& options = {})
        : stopSignal_(options.stopSignal)
    {
        pid_ = ::fork();
        if (pid_ == 0)
            execChild(argv, env, options.outFd, options.errFd, options.workDir);
    }
    ~ChildProcess() { stop(stopSignal_); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }
    ChildProcess& operator=(ChildProcess&& other) noexcept
    {
        if (this != &other) {
            stop(stopSignal_);
            pid_ = std::exchange(other.pid_, -1);
            done_ = std::exchange(other.done_, false);
            raw_ = other.raw_;
            stopSignal_ = other.stopSignal_;
        }
        return *this;
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // True once the child has ended; never waits.
    bool exited()
    {
        if (!done_ && pid_ > 0)
            done_ = ::waitpid(pid_, &raw_, WNOHANG) == pid_;
        return done_;
    }
    bool running() { return started() && !exited(); }
    // Waits up to `limit` for the child to end; false if it is still running.
    bool waitFor(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!exited() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return exited();
    }
    // Ends a running child with `sig` (after SIGCONT, in case it was
    // stopped) and waits until it is gone.
    void stop(int sig)
    {
        if (!started() || exited())
            return;
        ::kill(pid_, SIGCONT);
        ::kill(pid_, sig);
        while (::waitpid(pid_, &raw_, 0) < 0 && errno == EINTR) {}
        done_ = true;
    }
    // The exit status, or -1 while running or after a signal.
    int status() const { return done_ && WIFEXITED(raw_) ? WEXITSTATUS(raw_) : -1; }

private:
    pid_t pid_ = -1;
    bool done_ = false;
    int raw_ = 0;
    int stopSignal_ = SIGTERM;
};
