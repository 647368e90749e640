// Pictures for the PNG tests: RGBA frames as the capture reads them back,
// a fresh folder to write them to, and the check that a file decodes to
// exactly a frame's pixels.
#pragma once
#include "picture_file.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

inline std::filesystem::path freshDir(const std::string& name)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("q9_png_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

enum class Fill { noise, gradient, black, white };

// RGBA, bottom row first; the alpha bytes are noise too, so that a writer
// that kept them (or took them for a colour) shows.
inline std::vector<uint8_t> makePicture(int w, int h, Fill fill, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        const size_t pixel = i / 4;
        const int x = static_cast<int>(pixel % w);
        const int y = static_cast<int>(pixel / w);
        uint8_t v = 0;
        switch (fill) {
        case Fill::noise: v = static_cast<uint8_t>(random()); break;
        case Fill::gradient: v = static_cast<uint8_t>(x * 7 + y * 3 + static_cast<int>(i % 4) * 50); break;
        case Fill::black: v = 0; break;
        case Fill::white: v = 255; break;
        }
        rgba[i] = i % 4 == 3 ? static_cast<uint8_t>(random()) : v;
    }
    return rgba;
}

// Empty when the decoded file holds exactly the picture's RGB, top row first;
// otherwise where it first differs.
inline std::string differenceFromFile(const std::filesystem::path& file, int w, int h, const std::vector<uint8_t>& rgba)
{
    const Picture p = loadPicture(file);
    if (p.w != w || p.h != h)
        return "decoded as " + std::to_string(p.w) + " x " + std::to_string(p.h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const uint8_t want = rgba[(static_cast<size_t>(h - 1 - y) * w + x) * 4 + c];
                if (p.at(x, y)[c] != want)
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c) +
                           ": " + std::to_string(p.at(x, y)[c]) + " instead of " + std::to_string(want);
            }
    return "";
}
