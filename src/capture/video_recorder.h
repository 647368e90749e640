// Encodes offline frames and the music into a video through ffmpeg.
#pragma once
#include "platform/child_process.h"

#include <cstdint>
#include <string>
#include <vector>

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

// What a recording is: frames of width x height RGBA, bottom row first,
// at fps, with the music from startMs on (none when `music` is empty or
// missing).
struct Recording {
    std::string file{}; // .mp4, .mkv or .webm
    int width = 0;
    int height = 0;
    int fps = 60;
    uint32_t startMs = 0;
    std::string music{};
    int quality = defaultVideoQuality;
};

class VideoRecorder {
public:
    ~VideoRecorder(); // an unfinished recording is removed

    // The ffmpeg command line that encodes the recording into
    // `partialFile`; empty when the file's extension names no container we
    // make (error says why). The video is BT.709 at limited range, tagged
    // so in every container.
    static std::vector<std::string> commandFor(const Recording& recording, const std::string& partialFile,
                                               std::string& error);

    // Starts ffmpeg writing to a hidden partial file beside the recording's file.
    bool start(const Recording& recording, std::string& error);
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
