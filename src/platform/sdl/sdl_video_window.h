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

// The platform's steps, in order, into `w`; the first that failed, or ok.
// What was made is released by destroyVideoWindow either way.
VideoStep buildVideoWindow(const VideoRequest& request, VideoWindow& w);

// Releases what `w` holds (context, window, video subsystem) and empties it.
void releaseVideoWindow(VideoWindow& w);

} // namespace platform
