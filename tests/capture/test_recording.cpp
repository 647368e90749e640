// VideoRecorder (capture/video_recorder) and --record: the ffmpeg command
// line, a real ffmpeg run, and what happens without one.
#include "capture/video_recorder.h"
#include "show_process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
namespace fs = std::filesystem;

// Builds an ffprobe command that prints only the asked-for entries, one comma-separated line per
// stream with no section names, optionally limited to one stream such as "v:0". stderr is merged
// in, so an ffprobe error appears in the failed expectation's text. If popen fails, the result is
// an empty string.
std::string probe(const fs::path& file, const char* entries, const char* streams = nullptr)
{
    std::string cmd = "ffprobe -v error ";
    if (streams)
        cmd += std::string("-select_streams ") + streams + " ";
    cmd += std::string("-show_entries ") + entries + " -of csv=p=0 '" + file.string() + "' 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        // fgets stops at each newline or after 255 bytes, so long output is gathered piece by
        // piece until end of file.
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

TEST(Recording, ShortClipHasOneVideoAndOneAudioStreamOfTheRightLength)
{
    // Skipped rather than failed when either tool is missing, because the show needs ffmpeg to
    // record and the checks need ffprobe.
    if (!platform::programOnPath("ffmpeg") || !platform::programOnPath("ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed";
    // The process id keeps parallel runs apart. Removing the file first means a leftover from an
    // earlier run cannot satisfy the exists check.
    const fs::path file = fs::temp_directory_path() / ("q9_clip_" + std::to_string(::getpid()) + ".mp4");
    fs::remove(file);
    const ShowRun r =
        runShowProcess("--window --width=64 --height=36 --fps=10 --start=84000 --record=" + file.string());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(probe(file, "stream=codec_type"), "video\naudio\n");
    // 20 frames at 10 fps make 2 seconds, which is why the audio stream's duration is expected
    // near 2.0.
    EXPECT_EQ(probe(file, "stream=nb_frames", "v:0"), "20\n"); // 84000 to 85900 ms at 10 fps
    const double audioSeconds = std::stod(probe(file, "stream=duration", "a:0"));
    EXPECT_NEAR(audioSeconds, 2.0, 0.1);
    // The hidden partial file is "." plus the name plus ".partial", which contains the searched
    // text, so a successful run must leave no partial file behind in the temp folder.
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(e.path().filename().string().find(file.filename().string() + ".partial"), std::string::npos);
    fs::remove(file);
}

TEST(Recording, WithoutFfmpegSaysSoAndLeavesNoFile)
{
    const fs::path file = fs::temp_directory_path() / ("q9_noffmpeg_" + std::to_string(::getpid()) + ".mp4");
    fs::remove(file);
    // A PATH naming a folder that does not exist makes the ffmpeg lookup fail. The run must exit
    // with status 1 and create neither the video nor its hidden partial file.
    const ShowRun r = runShowProcess("--window --width=64 --height=36 --record=" + file.string(), "PATH=/q9-nowhere");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ffmpeg was not found"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.parent_path() / ("." + file.filename().string() + ".partial")));
}

TEST(Recording, ContainerFollowsTheExtension)
{
    std::string error;
    // commandFor returns ffmpeg's argument list, or an empty list with a message in error. The
    // upper-case "a.MP4" is still taken as mp4. startMs 1500 becomes "-ss 1.500", seconds with
    // three decimals.
    const auto mp4 = VideoRecorder::commandFor(
        {.file = "a.MP4", .width = 64, .height = 36, .fps = 30, .startMs = 1500, .music = "vemo.ogg"}, ".a.partial",
        error);
    ASSERT_FALSE(mp4.empty());
    // Looks for an option immediately followed by its value. The i + 1 bound keeps cmd[i + 1]
    // inside the vector.
    auto has = [](const std::vector<std::string>& cmd, const std::string& a, const std::string& b) {
        for (size_t i = 0; i + 1 < cmd.size(); ++i)
            if (cmd[i] == a && cmd[i + 1] == b)
                return true;
        return false;
    };
    EXPECT_TRUE(has(mp4, "-c:v", "libx264"));
    EXPECT_TRUE(has(mp4, "-c:a", "aac"));
    EXPECT_TRUE(has(mp4, "-f", "mp4"));
    EXPECT_TRUE(has(mp4, "-ss", "1.500")); // the music starts where the picture does
    // The default quality makes the files earlier versions made.
    EXPECT_TRUE(has(mp4, "-crf", "18"));
    EXPECT_TRUE(has(mp4, "-b:a", "192k"));
    const auto webm = VideoRecorder::commandFor(
        {.file = "a.webm", .width = 64, .height = 36, .fps = 30, .music = "vemo.ogg"}, ".a.partial", error);
    EXPECT_TRUE(has(webm, "-c:v", "libvpx-vp9"));
    EXPECT_TRUE(has(webm, "-c:a", "libopus"));
    EXPECT_TRUE(has(webm, "-crf", "30"));
    const auto mkv =
        VideoRecorder::commandFor({.file = "a.mkv", .width = 64, .height = 36, .fps = 30}, ".a.partial", error);
    EXPECT_TRUE(has(mkv, "-f", "matroska"));
    EXPECT_FALSE(has(mkv, "-map", "1:a")); // no music file, no audio stream
    // The same error string is reused across calls; only the refusal of .gif is expected to fill
    // it, with the list of accepted extensions.
    EXPECT_TRUE(VideoRecorder::commandFor({.file = "a.gif", .width = 64, .height = 36, .fps = 30}, ".a.partial", error)
                    .empty());
    EXPECT_NE(error.find(".mp4, .mkv or .webm"), std::string::npos);
}

TEST(Recording, QualityMapsOntoEachEncodersScale)
{
    struct Case {
        int quality;
        EncoderSettings settings;
    };
    // Each row gives h264 crf, vp9 crf and audio kbps: quality 0 gives 39, 60 and 96; the default
    // gives 18, 30 and 192; quality 100 gives 11, 20 and 224.
    const Case cases[] = {{0, {39, 60, 96}}, {defaultVideoQuality, {18, 30, 192}}, {100, {11, 20, 224}}};
    for (const Case& c : cases) {
        const EncoderSettings s = encoderSettingsFor(c.quality);
        EXPECT_EQ(s.h264Crf, c.settings.h264Crf) << c.quality;
        EXPECT_EQ(s.vp9Crf, c.settings.vp9Crf) << c.quality;
        EXPECT_EQ(s.audioKbps, c.settings.audioKbps) << c.quality;
    }
    // Higher quality never makes a coarser setting.
    for (int q = 1; q <= 100; ++q) {
        EXPECT_LE(encoderSettingsFor(q).h264Crf, encoderSettingsFor(q - 1).h264Crf) << q;
        EXPECT_LE(encoderSettingsFor(q).vp9Crf, encoderSettingsFor(q - 1).vp9Crf) << q;
        EXPECT_GE(encoderSettingsFor(q).audioKbps, encoderSettingsFor(q - 1).audioKbps) << q;
    }
}

// Has ffmpeg decode only the first video frame to raw pixels in pixelFormat on stdout. The result
// is shrunk to the bytes actually read, so short or failed output shows up as a size mismatch.
std::vector<uint8_t> decodeFirstFrame(const fs::path& file, const char* pixelFormat, size_t bytes)
{
    const std::string cmd =
        "ffmpeg -v error -i '" + file.string() + "' -frames:v 1 -f rawvideo -pix_fmt " + pixelFormat + " - 2>/dev/null";
    std::vector<uint8_t> out(bytes);
    size_t got = 0;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        got = fread(out.data(), 1, out.size(), p);
        pclose(p);
    }
    out.resize(got);
    return out;
}

// Pure red through the recorder in every container: BT.709 tags, the
// BT.709 matrix at limited range (Y' 63, Cb 102, Cr 240; BT.601 would give
// Y' 81 and Cb 90), and red again when ffmpeg decodes it.
TEST(Recording, PureRedIsConvertedAndTaggedAsBt709)
{
    if (!platform::programOnPath("ffmpeg") || !platform::programOnPath("ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const int w = 64, h = 36;
    // RGBA with red and alpha at 255, and green and blue left at 0.
    std::vector<uint8_t> red(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    for (const char* ext : {"mp4", "mkv", "webm"}) {
        SCOPED_TRACE(ext);
        const fs::path file = fs::temp_directory_path() / ("q9_red_" + std::to_string(::getpid()) + "." + ext);
        VideoRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.start({.file = file.string(), .width = w, .height = h, .fps = 10}, error)) << error;
        for (int f = 0; f < 5; ++f)
            ASSERT_TRUE(recorder.writeFrame(red.data(), red.size()));
        ASSERT_TRUE(recorder.finish(error)) << error;
        EXPECT_EQ(probe(file, "stream=color_space,color_primaries,color_transfer,color_range", "v:0"),
                  "tv,bt709,bt709,bt709\n"); // range, matrix, primaries, transfer

        // yuv420p is a w*h luma plane followed by two quarter-size chroma planes. For 64 x 36 that
        // is 2304 luma bytes, Cb from 2304 and Cr from 2880, 3456 bytes in all. The centre luma
        // index is 18*64+32 = 1184 and the centre chroma index is 9*32+16 = 304.
        const std::vector<uint8_t> yuv = decodeFirstFrame(file, "yuv420p", static_cast<size_t>(w) * h * 3 / 2);
        ASSERT_EQ(yuv.size(), static_cast<size_t>(w) * h * 3 / 2);
        const size_t centre = static_cast<size_t>(h / 2) * w + w / 2;
        const size_t chroma = static_cast<size_t>(h / 4) * (w / 2) + w / 4;
        EXPECT_NEAR(yuv[centre], 63, 2) << "Y'";
        EXPECT_NEAR(yuv[static_cast<size_t>(w) * h + chroma], 102, 2) << "Cb";
        EXPECT_NEAR(yuv[static_cast<size_t>(w) * h * 5 / 4 + chroma], 240, 2) << "Cr";

        const std::vector<uint8_t> rgb = decodeFirstFrame(file, "rgb24", static_cast<size_t>(w) * h * 3);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(w) * h * 3);
        // Every pixel must come back red within 3 levels, not just the centre one.
        for (size_t i = 0; i < rgb.size(); i += 3) {
            ASSERT_NEAR(rgb[i], 255, 3) << "pixel " << i / 3;
            ASSERT_NEAR(rgb[i + 1], 0, 3) << "pixel " << i / 3;
            ASSERT_NEAR(rgb[i + 2], 0, 3) << "pixel " << i / 3;
        }
        fs::remove(file);
    }
}

TEST(Recording, LowerQualityMakesSmallerFilesAndHigherLarger)
{
    if (!platform::programOnPath("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    // size[i] belongs to qualities[i]; the empty middle entry runs at the default quality.
    uintmax_t size[3] = {};
    const char* qualities[3] = {"--quality=20", "", "--quality=95"};
    for (int i = 0; i < 3; ++i) {
        const fs::path file =
            fs::temp_directory_path() / ("q9_quality_" + std::to_string(::getpid()) + "_" + std::to_string(i) + ".mp4");
        // All three runs share size, fps and start, so only the quality differs between the files.
        const ShowRun r = runShowProcess(std::string("--window --width=320 --height=180 --fps=15 --start=84000 ") +
                                         qualities[i] + " --record=" + file.string());
        ASSERT_EQ(r.status, 0) << r.err;
        size[i] = fs::file_size(file);
        fs::remove(file);
    }
    EXPECT_LT(size[0], size[1]);
    EXPECT_GT(size[2], size[1]);
}

// A recording stopped from outside (SIGTERM, which SDL turns into a quit
// request, as it does Ctrl-C) ends the show, says so and leaves no file.
TEST(Recording, InterruptedRecordingLeavesNoFile)
{
    if (!platform::programOnPath("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const fs::path file = fs::temp_directory_path() / ("q9_interrupted_" + std::to_string(::getpid()) + ".mkv");
    // The recorder's in-progress file is hidden in the same folder as the video.
    const fs::path partial = file.parent_path() / ("." + file.filename().string() + ".partial");
    fs::remove(file);
    ShowChild show({"--window", "--width=64", "--height=36", "--fps=30", "--record=" + file.string()});
    ASSERT_TRUE(show.started());
    // SIGTERM is sent only once the partial file exists and is non-empty, so frames are already
    // being encoded when the stop arrives. The error_code overloads make a file that vanishes
    // between checks read as false rather than throw.
    const bool signalled = show.signalWhen(
        SIGTERM,
        [&] {
            std::error_code ec;
            return fs::exists(partial, ec) && fs::file_size(partial, ec) > 0;
        },
        std::chrono::minutes(1));
    ASSERT_TRUE(signalled) << "no partial video appeared\n" << show.err();
    ASSERT_TRUE(show.waitFor(std::chrono::minutes(1))) << "the recording did not end\n" << show.err();
    EXPECT_EQ(show.status(), 1) << show.err();
    EXPECT_NE(show.err().find("stopped before its end; no video was written"), std::string::npos) << show.err();
    // Both the final file and the partial file must be absent: an interrupted recording leaves
    // nothing at all.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(partial));
}

} // namespace
