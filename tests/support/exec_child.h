// The child's half of fork/exec for tests that start programs: standard
// input on /dev/null, output where asked (else /dev/null), the environment
// adjusted, then the program. Call only in the forked child.
#pragma once
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

// "NAME=value" in `env` sets, a bare "NAME" unsets. `argv[0]` is looked up
// on PATH unless it names a path. Exits with 127 when it cannot run.
[[noreturn]] inline void execChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                   int outFd = -1, int errFd = -1)
{
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(outFd >= 0 ? outFd : null, 1);
    ::dup2(errFd >= 0 ? errFd : null, 2);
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
