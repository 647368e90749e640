/*
 * Builds an ffmpeg command from a recording's extension, quality and music, runs it as a child
 * process fed raw frames, and has it write a hidden partial file beside the target. The partial
 * path ties the steps together: start sets it, finish renames the file into place and clears it,
 * and abandon or the destructor delete it while it is set.
 */
#include "capture/video_recorder.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string lowerExtension(const std::string& file)
{
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    // A dot before the last slash belongs to a directory, so the name has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = file.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

std::string partialPathFor(const std::string& file)
{
    const size_t slash = file.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    // For out/show.mp4 this gives out/.show.mp4.partial, in the same directory, so the final
    // rename never crosses file systems.
    return dir + "." + name + ".partial";
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}
} // namespace

EncoderSettings encoderSettingsFor(int quality)
{
    const int q = std::clamp(quality, 0, 100);
    // Linear in each encoder's own scale; at 75 the values of earlier versions.
    auto lerp = [q](int at0, int at100) { return at0 + ((at100 - at0) * q + (at100 > at0 ? 50 : -50)) / 100; };
    // Division truncates toward zero, so the ±50 rounds halves away from zero: at 75, H.264 gets
    // 39 + (-2150)/100 = 18, VP9 gets 60 - 30 = 30, and audio gets 96 + 96 = 192.
    return {lerp(39, 11), lerp(60, 20), lerp(96, 224)};
}

std::vector<std::string> VideoRecorder::commandFor(const Recording& recording, const std::string& partialFile,
                                                   std::string& error)
{
    const std::string& file = recording.file;
    const std::string& music = recording.music;
    const EncoderSettings enc = encoderSettingsFor(recording.quality);
    const std::string h264Crf = std::to_string(enc.h264Crf), vp9Crf = std::to_string(enc.vp9Crf);
    const std::string audioRate = std::to_string(enc.audioKbps) + "k";
    const std::string ext = lowerExtension(file);
    std::string container, videoCodec, audioCodec;
    std::vector<std::string> videoOptions;
    // Case does not matter, since lowerExtension folds it: SHOW.MP4 counts as mp4.
    if (ext == "mp4" || ext == "m4v" || ext == "mov") {
        container = "mp4";
        videoCodec = "libx264";
        audioCodec = "aac";
        videoOptions = {"-preset", "medium", "-crf", h264Crf, "-movflags", "+faststart+write_colr"};
    } else if (ext == "mkv") {
        container = "matroska";
        videoCodec = "libx264";
        audioCodec = "libvorbis";
        videoOptions = {"-preset", "medium", "-crf", h264Crf};
    } else if (ext == "webm") {
        container = "webm";
        videoCodec = "libvpx-vp9";
        audioCodec = "libopus";
        videoOptions = {"-crf", vp9Crf, "-b:v", "0", "-row-mt", "1"};
    } else {
        error = "cannot record to '" + file + "': use a file ending in .mp4, .mkv or .webm";
        return {};
    }
    char size[32], rate[16], start[32];
    std::snprintf(size, sizeof size, "%dx%d", recording.width, recording.height);
    std::snprintf(rate, sizeof rate, "%d", recording.fps);
    // The music is entered at the show's start: 83250 ms gives -ss 83.250 before the music input.
    std::snprintf(start, sizeof start, "%u.%03u", recording.startMs / 1000, recording.startMs % 1000);
    // Raw frames on standard input carry no header, so their size, pixel layout and rate are given
    // here.
    std::vector<std::string> cmd = {"ffmpeg",     "-hide_banner", "-loglevel", "error", "-nostdin",    "-y",
                                    "-f",         "rawvideo",     "-pix_fmt",  "rgba",  "-video_size", size,
                                    "-framerate", rate,           "-i",        "pipe:0"};
    const bool withMusic = !music.empty();
    if (withMusic)
        cmd.insert(cmd.end(), {"-ss", start, "-i", music});
    cmd.insert(cmd.end(), {"-map", "0:v"});
    // -shortest ends the output with the shorter stream, so music running past the last frame is
    // cut.
    if (withMusic)
        cmd.insert(cmd.end(), {"-map", "1:a", "-shortest"});
    // Frames arrive bottom row first; codecs want even sizes. Players take
    // HD video as BT.709: convert with that matrix at limited range and say
    // so, instead of the scaler's default BT.601 and no tags.
    cmd.insert(cmd.end(), {"-vf",
                           "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2,"
                           "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                           "-c:v", videoCodec, "-pix_fmt", "yuv420p", "-color_range", "tv", "-colorspace", "bt709",
                           "-color_primaries", "bt709", "-color_trc", "bt709"});
    cmd.insert(cmd.end(), videoOptions.begin(), videoOptions.end());
    if (withMusic)
        cmd.insert(cmd.end(), {"-c:a", audioCodec, "-b:a", audioRate});
    // The container is named with -f because the partial file's own extension tells ffmpeg
    // nothing.
    cmd.insert(cmd.end(), {"-f", container, partialFile});
    return cmd;
}

VideoRecorder::~VideoRecorder()
{
    // Also removes a partial file left behind once ffmpeg has exited without finish having moved
    // it.
    if (active() || (!partial.empty() && fileExists(partial)))
        abandon();
}

bool VideoRecorder::start(const Recording& recording, std::string& error)
{
    target = recording.file;
    partial = partialPathFor(recording.file);
    Recording found = recording;
    // Missing music makes a silent video rather than a failed start.
    if (!fileExists(found.music))
        found.music.clear();
    const std::vector<std::string> cmd = commandFor(found, partial, error);
    if (cmd.empty())
        return false;
    if (!child.start(cmd, error)) {
        // ffmpeg's own start error is kept unless the program is missing from the PATH, in which
        // case this message replaces it.
        if (!platform::programOnPath("ffmpeg"))
            error = "cannot record: ffmpeg was not found on the PATH (Debian and Ubuntu: sudo apt-get install ffmpeg)";
        // Nothing was written, so the destructor has nothing to remove.
        partial.clear();
        return false;
    }
    return true;
}

bool VideoRecorder::writeFrame(const uint8_t* rgba, size_t bytes) { return child.write(rgba, bytes); }

bool VideoRecorder::finish(std::string& error)
{
    if (!child.finish()) {
        error = "ffmpeg failed; no video was written";
        abandon();
        return false;
    }
    // Reached only after ffmpeg ended successfully, so the target never holds a half-written
    // video.
    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        error = "cannot move the finished video to '" + target + "'";
        abandon();
        return false;
    }
    // Cleared so that the destructor does not look for the partial file again.
    partial.clear();
    return true;
}

void VideoRecorder::abandon()
{
    // ffmpeg is stopped before its output is unlinked.
    if (child.running())
        child.finish();
    if (!partial.empty())
        unlink(partial.c_str());
    partial.clear();
}
