// Frames written as PNG: the file decodes to exactly the frame's pixels,
// and a picture that cannot be written is refused.
#include "platform/png_writer.h"
#include "png_pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct PictureCase {
    const char* name;
    int w, h;
    Fill fill;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class PngRoundTrip : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PngRoundTrip, DecodesToExactlyTheFramesPixelsTopRowFirst)
{
    const PictureCase& c = GetParam();
    const fs::path dir = freshDir(std::string("trip_") + c.name);
    const std::vector<uint8_t> rgba = makePicture(c.w, c.h, c.fill, 7);
    ASSERT_TRUE(platform::writePngBottomUp((dir / "f.png").string(), c.w, c.h, rgba.data()));
    EXPECT_EQ(differenceFromFile(dir / "f.png", c.w, c.h, rgba), "");
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PngRoundTrip,
    ::testing::Values(PictureCase{"onePixel", 1, 1, Fill::noise}, PictureCase{"oddWidthNoise", 3, 2, Fill::noise},
                      PictureCase{"wideNoise", 257, 9, Fill::noise}, PictureCase{"gradient", 320, 180, Fill::gradient},
                      PictureCase{"black", 64, 36, Fill::black}, PictureCase{"white", 64, 36, Fill::white}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

TEST(PngWriter, FailsOnPathsItCannotWriteAFullDiskAndEmptyPictures)
{
    const fs::path dir = freshDir("refuse");
    fs::create_directory(dir / "taken.png"); // a folder where the file should go
    const std::vector<uint8_t> rgba = makePicture(4, 4, Fill::noise, 1);
    EXPECT_FALSE(platform::writePngBottomUp((dir / "missing" / "f.png").string(), 4, 4, rgba.data()));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_FALSE(platform::writePngBottomUp((dir / "taken.png").string(), 4, 4, rgba.data()));
    EXPECT_FALSE(platform::writePngBottomUp((dir / "empty.png").string(), 0, 4, rgba.data()));
    EXPECT_FALSE(fs::exists(dir / "empty.png"));
    // A full disk: the few bytes of a small picture fail only when flushed.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(platform::writePngBottomUp("/dev/full", 4, 4, rgba.data()));
    }
    fs::remove_all(dir);
}

} // namespace
