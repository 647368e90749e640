// Encodes offline frames and the music into a video through ffmpeg.
#pragma once
#include "platform/child_process.h"

#include <cstdint>
#include <string>

// --quality: 0 (smallest file) to 100 (visually lossless); the default
// gives H.264 at CRF 18, VP9 at CRF 30 and 192 kbit/s of audio.
constexpr int defaultVideoQuality = 75;

// Each encoder's own settings for a quality from 0 to 100.
struct EncoderSettings {
    int h264Crf;   // 39 down to 11
    int vp9Crf;    // 60 down to 20
    int audioKbps; // 96 up to 224
};
EncoderSettings encoderSettingsFor(int quality);

class VideoRecorder {
public:
    ~VideoRecorder(); // an unfinished recording is removed

    // The ffmpeg command line for a recording; empty when the file's
    // extension names no container we make (error says why).
    // Frames are width x height RGBA, bottom row first; the video is
    // BT.709 at limited range, tagged so in every container.
    static std::vector<std::string> commandFor(const std::string& file, const std::string& partialFile, int width,
                                               int height, int fps, uint32_t startMs, const std::string& music,
                                               int quality, std::string& error);

    // Starts ffmpeg writing to a hidden partial file beside `file`.
    bool start(const std::string& file, int width, int height, int fps, uint32_t startMs, const std::string& music,
               int quality, std::string& error);
    // One frame of width x height RGBA pixels, bottom row first.
    bool writeFrame(const uint8_t* rgba, size_t bytes);
    // Waits for ffmpeg and moves the finished file into place.
    bool finish(std::string& error);
    // Stops ffmpeg and removes what it wrote.
    void abandon();

    bool active() const { return child.running(); }
    const std::string& partialPath() const { return partial; }

private:
    platform::ChildProcess child;
    std::string target;
    std::string partial;
};
