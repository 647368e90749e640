// What sees each frame the window presents (offline capture, tests).
#pragma once

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // After the flush, before the swap: the back buffer holds the finished
    // frame. Returning false asks to stop, like a closed window: the frame
    // is not presented and the window reports a quit request.
    virtual bool beforeSwap() = 0;
    // Right after the swap.
    virtual void afterSwap() {}
};
