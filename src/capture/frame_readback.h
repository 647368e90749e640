// The finished frame read back from the back buffer at the size written:
// box-filtered when the show is drawn `factor` times larger. Main thread,
// with the show's GL context current.
#pragma once
#include <cstdint>
#include <vector>

class FrameReadBack {
public:
    // width x height is the size written.
    FrameReadBack(int width, int height, int factor);

    // Reads the back buffer (after the flush, before the swap).
    void read();
    // The frame last read: RGBA rows, the bottom row first.
    const std::vector<uint8_t>& pixels() const { return frame; }

private:
    int width;
    int height;
    int factor;
    std::vector<uint8_t> drawn; // the back buffer as read, when supersampled
    std::vector<uint8_t> frame;
};
