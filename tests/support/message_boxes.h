// The message boxes the show showed: in this process, recorded as they
// come, or in a headless show run, read back from its stderr (a headless
// box prints "caption: text").
#pragma once
#include "platform/message_box.h"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

struct ShownBox {
    std::string caption;
    std::string text;
    bool operator==(const ShownBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ShownBox& b)
{
    return os << "[" << b.caption << ": " << b.text << "]";
}

// Only the show's own captions count; libraries print their own warnings on
// stderr too ("libpng error: ...") and those are not boxes. A "CG-Error" box
// ends the process, so everything after its first line is its text (the
// compiler listing runs over several lines).
inline std::vector<ShownBox> boxesIn(const std::string& err)
{
    // The captions the show uses: fixed ones, and a mesh file's path.
    const auto captionOf = [](const std::string& line) -> std::string {
        for (const char* fixed : {"GLWindow::GLWindow", "Error", "BASS"})
            if (line.rfind(std::string(fixed) + ": ", 0) == 0)
                return fixed;
        const size_t end = line.find(".ebr: ");
        if (line.rfind("data/", 0) == 0 && end != std::string::npos && line.find(' ') == end + 5)
            return line.substr(0, end + 4);
        return "";
    };
    std::vector<ShownBox> boxes;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("CG-Error: ", 0) == 0) {
            std::string text = line.substr(10);
            std::string rest;
            while (std::getline(in, rest))
                text += "\n" + rest;
            boxes.push_back({"CG-Error", text});
            break;
        }
        const std::string caption = captionOf(line);
        if (!caption.empty())
            boxes.push_back({caption, line.substr(caption.size() + 2)});
    }
    return boxes;
}

// Every box shown in this process while it lives, in order. The boxes
// still print as they would without it.
class MessageBoxRecorder {
public:
    MessageBoxRecorder()
    {
        platform::setMessageBoxObserver([this](const std::string& c, const std::string& t) {
            boxes.push_back({c, t});
        });
    }
    ~MessageBoxRecorder() { platform::setMessageBoxObserver(nullptr); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // "caption: text" for each box, as a headless run prints them.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const ShownBox& b : boxes)
            out.push_back(b.caption + ": " + b.text);
        return out;
    }
    // Every box on a line of its own, for failure messages.
    std::string text() const
    {
        std::string all;
        for (const std::string& line : lines())
            all += line + "\n";
        return all;
    }

    std::vector<ShownBox> boxes;
};
