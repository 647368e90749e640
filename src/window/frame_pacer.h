// Keeps a shown window at the display's refresh rate when presenting does
// not wait for the display (Xvfb, the offscreen driver, drivers that ignore
// the swap interval): without it the show draws hundreds of frames a second
// and keeps a core busy for nothing. Fed with times; reads no clock itself.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

class FramePacer {
public:
    using Micros = int64_t;

    // The refresh period for a rate reported by the display; 0 (unknown)
    // and rates no display has give 60 Hz.
    static Micros periodFor(int refreshHz);

    explicit FramePacer(Micros refreshPeriod) : period(refreshPeriod) {}

    // About to present at `now`: how long to wait first. Nothing while the
    // presents seen so far waited for the display by themselves.
    Micros waitBeforePresent(Micros now);
    // A present returned at `now`.
    void presented(Micros now);

    // Whether frames are paced by the clock; once seen, presenting is taken
    // not to wait for the display for the rest of the window's life.
    bool pacing() const { return byClock; }
    Micros refreshPeriod() const { return period; }

private:
    // Presents that span less than 9/10 of this many refresh periods did not
    // wait: a display-bound swap chain lets at most two or three of them
    // through early, and a second leaves room for a late reading of the
    // clock. Unwaited frames slower than that are within 10 % of the rate.
    static constexpr int measured = 60;

    Micros period;
    bool byClock = false;
    bool started = false;
    Micros deadline = 0;
    std::array<Micros, measured + 1> recent{}; // ring of present times
    std::size_t seen = 0;
    std::size_t next = 0;
};
