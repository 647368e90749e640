// A real PulseAudio server for tests that play sound: Debian's pulseaudio in
// user mode (as root too), its own runtime folder, no sound card, one null
// sink whose monitor can be recorded; and parec recording that monitor with
// the arrival time of every piece. Stopped when the objects go.
#pragma once
#include "child_process.h"
#include "xvfb_server.h" // commandExists

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

inline int64_t testMonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

class PulseServer {
public:
    PulseServer()
    {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("q9pulse_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "pulse");
        const std::string socket = (dir_ / "native").string();
        // -n: no default.pa, so nothing looks for sound cards or D-Bus.
        ChildOptions options;
        options.stopSignal = SIGKILL;
        server_process_ =
            ChildProcess({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
                          "--disable-shm=yes", "--system=no", "--load=module-null-sink sink_name=q9sink",
                          "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket},
                         environment(), options);
        server_ = "unix:" + socket;
        for (int i = 0; i < 500 && !answers(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!answers())
            server_.clear();
    }
    ~PulseServer()
    {
        server_process_.stop(SIGKILL);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // "unix:PATH" for PULSE_SERVER, or "" when the server did not start.
    const std::string& server() const { return server_; }
    pid_t pid() const { return server_process_.pid(); }
    // What a client of this server needs in its environment.
    std::vector<std::string> environment() const
    {
        return {"XDG_RUNTIME_DIR=" + dir_.string(), "PULSE_RUNTIME_PATH=" + (dir_ / "pulse").string(),
                "HOME=" + dir_.string(), "PULSE_SERVER=unix:" + (dir_ / "native").string()};
    }
    // Kills the server now (SIGKILL), as a crash would.
    void kill() { server_process_.stop(SIGKILL); }

private:
    bool answers() const
    {
        std::string cmd;
        for (const std::string& e : environment())
            cmd += e + " ";
        return std::system((cmd + "pactl info >/dev/null 2>&1").c_str()) == 0;
    }

    std::filesystem::path dir_;
    std::string server_;
    ChildProcess server_process_;
};

// parec on the null sink's monitor, 44.1 kHz stereo s16, read on a thread
// that notes when each piece arrived. stop() ends it; the samples and times
// may be read after that.
class MonitorRecording {
public:
    static constexpr int rate = 44100;

    explicit MonitorRecording(const PulseServer& pulse) : MonitorRecording(pulse.environment()) {}
    // On the server that `environment` names.
    explicit MonitorRecording(const std::vector<std::string>& environment)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        ChildOptions options;
        options.outFd = fds[1];
        parec_ = ChildProcess({"parec", "--device=q9sink.monitor", "--format=s16le", "--rate=44100", "--channels=2",
                               "--latency-msec=5", "--raw"},
                              environment, options);
        ::close(fds[1]);
        reader_ = std::thread([this, fd = fds[0]] { readAll(fd); });
    }
    ~MonitorRecording() { stop(); }
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    void stop()
    {
        parec_.stop(SIGTERM);
        if (reader_.joinable())
            reader_.join();
    }
    // Interleaved stereo s16.
    const std::vector<int16_t>& samples() const { return samples_; }
    int64_t frames() const { return static_cast<int64_t>(samples_.size() / 2); }
    // CLOCK_MONOTONIC ns at which frame 0 was rendered, as near as the
    // arrivals tell: no piece can arrive before its last frame was rendered,
    // so the earliest arrival relative to its frames bounds it.
    int64_t frameZeroNs() const { return frameZero_; }

private:
    void readAll(int fd)
    {
        std::vector<char> bytes;
        char buf[8192];
        for (;;) {
            const ssize_t got = ::read(fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            const int64_t now = testMonotonicNs();
            bytes.insert(bytes.end(), buf, buf + got);
            const int64_t framesSoFar = static_cast<int64_t>(bytes.size() / 4);
            const int64_t zero = now - framesSoFar * 1'000'000'000 / rate;
            if (frameZero_ == 0 || zero < frameZero_)
                frameZero_ = zero;
        }
        ::close(fd);
        samples_.resize(bytes.size() / 2);
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(samples_.size() * 2),
                  reinterpret_cast<char*>(samples_.data()));
    }

    ChildProcess parec_;
    std::thread reader_;
    std::vector<int16_t> samples_;
    int64_t frameZero_ = 0;
};
