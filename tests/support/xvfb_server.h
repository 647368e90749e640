// A real X server for tests that need a display: Xvfb on a free display
// number of its own choosing, with one screen of the given size. Stopped
// when the object goes.
#pragma once
#include "child_process.h"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

inline bool commandExists(const char* name)
{
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

class XvfbServer {
public:
    XvfbServer(int width, int height)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC); // only the server holds the writing end
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        server_ =
            ChildProcess({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"});
        ::close(fds[1]);
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (server_.started() && ::poll(&p, 1, 30000) == 1) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or "" when the server did not start.
    const std::string& display() const { return display_; }

private:
    ChildProcess server_; // stopped with SIGTERM
    std::string display_;
};
