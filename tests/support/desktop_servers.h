// A window manager (openbox) and a Wayland compositor (weston) for display
// tests, each on an Xvfb server the test has started. Stopped when the
// object goes.
#pragma once
#include "child_process.h"
#include "xvfb_server.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Openbox with its default theme and key bindings managing `display`. It
// is ready once it has claimed the screen, which only an X client can see.
class OpenboxSession {
public:
    explicit OpenboxSession(const std::string& display) : program_({"openbox", "--sm-disable"}, {"DISPLAY=" + display})
    {
    }
    bool running() { return program_.running(); }

private:
    ChildProcess program_; // stopped with SIGTERM
};

// Weston (desktop shell, no panel) as a window of `display`, its one
// output `width` x `height` in desktop units at the top left of the X
// screen. At `scale` 2 the output is a scaled (HiDPI) one: its window has
// twice as many pixels each way, and clients that draw at scale 1 are
// enlarged. Its socket lives in a runtime folder of its own, as a login
// session's would.
class WestonServer {
public:
    WestonServer(const std::string& display, int width, int height, int scale = 1)
        : runtimeDir_(makeRuntimeDir()), program_(westonCommand(runtimeDir_, width, height, scale),
                                                  {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtimeDir_.string(),
                                                   "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
    {
        // Weston names its socket once it listens; clients that come early
        // wait in their first round trip.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (program_.running() && std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(runtimeDir_ / socketName)) {
                ready_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~WestonServer()
    {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir_, ignored);
    }
    WestonServer(const WestonServer&) = delete;
    WestonServer& operator=(const WestonServer&) = delete;

    bool ready() const { return ready_; }
    // What a client needs to find this compositor.
    std::vector<std::string> clientEnvironment() const
    {
        return {"WAYLAND_DISPLAY=" + std::string(socketName), "XDG_RUNTIME_DIR=" + runtimeDir_.string()};
    }

    static constexpr const char* socketName = "q9-wayland";

private:
    static std::filesystem::path makeRuntimeDir()
    {
        std::string name = (std::filesystem::temp_directory_path() / "q9weston_XXXXXX").string();
        if (!::mkdtemp(name.data())) // mode 0700, as Wayland wants its runtime folder
            return {};
        // A desktop without a panel: nothing covers any part of the output.
        std::ofstream(std::filesystem::path(name) / "weston.ini")
            << "[core]\nidle-time=0\n[shell]\npanel-position=none\n";
        return name;
    }
    static std::vector<std::string> westonCommand(const std::filesystem::path& dir, int width, int height, int scale)
    {
        return {"weston",
                "--backend=x11-backend.so",
                "--socket=" + std::string(socketName),
                "--config=" + (dir / "weston.ini").string(),
                "--width=" + std::to_string(width),
                "--height=" + std::to_string(height),
                "--scale=" + std::to_string(scale)};
    }

    std::filesystem::path runtimeDir_;
    ChildProcess program_; // stopped with SIGTERM
    bool ready_ = false;
};
