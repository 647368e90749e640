// What the desktop and web video services share: the SDL window and its GL
// context. Each platform's video.cpp builds it; sdl_video_window.cpp owns
// its life and presenting.
#pragma once
#include "platform/video.h"

#include <SDL2/SDL.h>

namespace platform {

struct VideoWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool ownsVideo = false;
    VideoObtained obtained;
};

// Asks for the show's frame buffer: 8-bit red, green and blue, double
// buffered, 16 depth and 8 stencil bits. False if SDL refused one.
bool setFrameBufferAttributes();

// Creates the GL context of `w.window` and makes it current: createContext
// or makeCurrent when that failed, else ok.
VideoStep createCurrentContext(VideoWindow& w);

// The platform's steps, in order, into `w`; the first that failed, or ok.
// What was made is released by destroyVideoWindow either way.
VideoStep buildVideoWindow(const VideoRequest& request, VideoWindow& w);

// Releases what `w` holds (context, window, video subsystem) and empties it.
void releaseVideoWindow(VideoWindow& w);

// The platform's own part of releasing a GL context, called just before it
// is deleted (the page drops what its GL supplies kept for it).
void glContextReleased(SDL_GLContext context);

// Takes at most one pending event into `event`; never waits. Pointer moves
// queued before it are dropped first: a window system that folds them into
// one would hold none of them back, and SDL queues every one, so a close
// behind a moving mouse would wait seconds while one event a frame is taken.
bool takeOneEvent(SDL_Event& event);

} // namespace platform
