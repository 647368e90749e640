// What the capture is asked to write or measure: the part a viewer's options
// give (CaptureRequest, which the show's options extend), and what the show
// adds from its schedule (CaptureSettings).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CaptureRequest {
    std::string framesDir;  // --frames=DIR: write every frame as PNG
    std::string recordFile; // --record=FILE: encode a video with ffmpeg
    bool benchmark = false; // --benchmark: time every frame, with bare frames among them, and print a table
    int width = 1920;       // of what is drawn and written (offline: exactly this many pixels)
    int height = 1080;
    int fps = 60;         // --fps=N: virtual frame rate of offline runs
    int supersample = 1;  // --supersample=N: drawn this many times the size written, each frame reduced
    int quality = 75;     // --quality=N: 0 smallest file to 100 visually lossless
    uint32_t startMs = 0; // --start=MS: show time of the first frame

    bool offline() const { return !framesDir.empty() || !recordFile.empty() || benchmark; }
};

struct CaptureSettings : CaptureRequest {
    std::string musicFile; // the sound track a recording carries
    uint32_t endMs = 0;    // show time at which the show ends
    // The benchmark table's rows: segment names in order, and which one
    // (1-based, beyond the list for none) draws at a show time.
    std::vector<std::string> segmentNames;
    int (*segmentAt)(uint32_t showMs) = nullptr;
    // PNG frames are written on a worker thread while the next frame is
    // drawn; false writes each one before going on (a program without
    // threads, such as a web page).
    bool writeBehind = true;
};
