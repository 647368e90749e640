// The benchmark's bare frames: a clear and a present, timed among the show frames.
#include "capture/capture.h"

#include "platform/gl.h"
#include "window/gl_window.h"

#include <chrono>

void Capture::betweenShowFrames(GLWindow& window)
{
    if (timer && timer->bareFrameDue() != 0)
        presentBareFrame(window, timer->bareFrameDue());
}

void Capture::presentBareFrame(GLWindow& window, int segment)
{
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    const Phase shown = phase;
    phase = Phase::idle; // neither written nor counted
    const auto begin = std::chrono::steady_clock::now();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const bool presented = window.presentAndPump();
    glFinish();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    phase = shown;
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    if (presented)
        timer->addBareFrame(segment, ms);
    timer->restart(); // the next show frame's time starts after this one
}
