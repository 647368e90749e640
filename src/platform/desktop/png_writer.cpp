#include "platform/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Owns libpng's write and info structures.
class PngWriteStruct {
public:
    PngWriteStruct() : png(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr))
    {
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngWriteStruct() { png_destroy_write_struct(&png, info ? &info : nullptr); }
    PngWriteStruct(const PngWriteStruct&) = delete;
    PngWriteStruct& operator=(const PngWriteStruct&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// libpng reports errors by longjmp to here; nothing between the setjmp and
// the library calls has a destructor to skip.
bool encode(png_structp png, png_infop info, std::FILE* file, int width, int height, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Frames go to an editor or an encoder, not to the web: zlib's fastest
    // level with one fixed filter writes a frame several times faster than
    // the defaults (which try every filter on every row), for files about a
    // quarter larger.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    png_set_filler(png, 0, PNG_FILLER_AFTER); // drops the alpha byte of each pixel
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

} // namespace

namespace platform {
bool writePngBottomUp(const std::string& path, int width, int height, const uint8_t* rgba)
{
    if (width <= 0 || height <= 0 || !rgba)
        return false;
    // The rows in the file's order, top first, pointing into the picture.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(rgba + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    PngWriteStruct writer;
    if (!writer.info || !encode(writer.png, writer.info, file.get(), width, height, rows.data()))
        return false;
    // A full disk often shows only when the buffered bytes go out.
    return std::fclose(file.release()) == 0;
}
} // namespace platform
