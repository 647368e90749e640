// Runs the show's executable as a child process, for end-to-end tests,
// and a scratch run folder whose asset files can be removed or replaced
// one at a time.
#pragma once
#include "child_process.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

struct ShowRun {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string err; // what it printed on stderr
    std::string out; // what it printed on stdout
};

// `args` is appended to the command line as written (shell words). The
// child runs in `workDir` (default: the run folder with the assets);
// `executable` is the build tree's show unless another copy is named.
inline ShowRun runShowProcess(const std::string& args, const std::string& env = "",
                              const std::string& workDir = Q9_RUN_DIR,
                              const std::string& executable = std::string(Q9_RUN_DIR) + "/quorblestration9")
{
    namespace fs = std::filesystem;
    static int counter = 0;
    const fs::path tmp =
        fs::temp_directory_path() / ("q9run_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    const std::string cmd = "cd '" + workDir + "' && env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + env +
                            " '" + executable + "' " + args + " >'" + tmp.string() + ".out' 2>'" + tmp.string() +
                            ".err' </dev/null";
    const int raw = std::system(cmd.c_str());
    ShowRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    r.out = slurp(tmp.string() + ".out");
    r.err = slurp(tmp.string() + ".err");
    fs::remove(tmp.string() + ".out");
    fs::remove(tmp.string() + ".err");
    return r;
}

// The show's executable as a running child in the run folder, for tests
// that act on it while it plays: stdin and stdout on /dev/null, stderr kept
// in a file. SDL_VIDEODRIVER=offscreen and SDL_AUDIODRIVER=dummy unless
// `env` says otherwise ("NAME=value" sets, a bare "NAME" unsets);
// `executable` is the build tree's show unless another copy is named. A
// child still running at destruction is killed.
class ShowChild {
public:
    explicit ShowChild(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                       const std::string& executable = std::string(Q9_RUN_DIR) + "/quorblestration9")
    {
        static int counter = 0;
        errFile = std::filesystem::temp_directory_path() /
                  ("q9child_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".err");
        std::vector<std::string> argv{executable};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> childEnv{"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
        childEnv.insert(childEnv.end(), env.begin(), env.end());
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err < 0)
            return;
        ChildOptions options;
        options.errFd = err;
        options.workDir = Q9_RUN_DIR;
        options.stopSignal = SIGKILL;
        child = ChildProcess(argv, childEnv, options);
        ::close(err);
    }
    ~ShowChild()
    {
        child.stop(SIGKILL);
        std::filesystem::remove(errFile);
    }
    ShowChild(const ShowChild&) = delete;
    ShowChild& operator=(const ShowChild&) = delete;

    bool started() const { return child.started(); }
    // Sends `sig` once `ready()` holds, checking every millisecond for up to
    // `limit`; false when the child ended first or the time ran out.
    template <class Ready>
    bool signalWhen(int sig, Ready ready, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!exited() && std::chrono::steady_clock::now() < deadline) {
            if (ready()) {
                ::kill(child.pid(), sig);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // True once the child has ended; never waits.
    bool exited() { return child.exited(); }
    // Waits up to `limit` for the child to end; false if it is still running.
    bool waitFor(std::chrono::milliseconds limit) { return child.waitFor(limit); }
    // The exit status, or -1 while running or after a signal.
    int status() const { return child.status(); }
    std::string err() const
    {
        std::ifstream in(errFile);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::filesystem::path errFile;
    ChildProcess child;
};

// A fresh folder laid out like the run folder, each asset a link to the
// real one so that a test can replace a single file. Removed on destruction.
class ScratchRunFolder {
public:
    explicit ScratchRunFolder(const std::string& name)
    {
        namespace fs = std::filesystem;
        path_ = fs::temp_directory_path() / ("q9_run_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_ / "data");
        const fs::path run = Q9_RUN_DIR;
        for (const auto& e : fs::directory_iterator(run / "data"))
            fs::create_symlink(e.path(), path_ / "data" / e.path().filename());
        for (const char* top : {"demofont.glf", "vemo.ogg"})
            fs::create_symlink(run / top, path_ / top);
    }
    ~ScratchRunFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchRunFolder(const ScratchRunFolder&) = delete;
    ScratchRunFolder& operator=(const ScratchRunFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
