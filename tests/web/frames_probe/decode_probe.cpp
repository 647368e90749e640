// Test-only: decodes picture files with platform::decodeImage and writes
// each one's pixels, top row first, as OUT_DIR/NAME.raw, so that the web
// build's decoder can be compared with the desktop's.
//   decode_probe OUT_DIR FILE...
#include "platform/image_decoder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    for (int i = 2; i < argc; ++i) {
        const platform::DecodedImage image = platform::decodeImage(argv[i]);
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        std::FILE* out = std::fopen((std::string(argv[1]) + "/" + name + ".raw").c_str(), "wb");
        if (!out || !image.topRow)
            return 1;
        const size_t row = static_cast<size_t>(image.width) * (image.bitsPerPixel / 8);
        for (int y = 0; y < image.height; ++y)
            std::fwrite(image.topRow + y * image.pitch, 1, row, out);
        std::fclose(out);
        std::printf("%s %d x %d, %d bits\n", name.c_str(), image.width, image.height, image.bitsPerPixel);
    }
    return 0;
}
