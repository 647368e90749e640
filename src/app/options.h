// Command-line options of the show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ShowOptions {
    bool fullscreen = true;
    int width = 1920;
    int height = 1080;
    bool sizeGiven = false; // --width or --height set a value: taken as given

    // Viewer extras, active only when given.
    std::string framesDir;  // --frames=DIR: write every frame as PNG
    int fps = 60;           // --fps=N: virtual frame rate of offline runs
    std::string recordFile; // --record=FILE: encode a video with ffmpeg
    uint32_t startMs = 0;   // --start=MS: begin at this show time
    bool benchmark = false; // --benchmark: time every frame, write nothing
    int supersample = 1;    // --supersample=N: draw N times larger, reduce each frame
    bool supersampleGiven = false;
    int quality = 75; // --quality=N: 0 smallest file to 100 visually lossless
    bool qualityGiven = false;
    bool help = false;
    bool version = false;
    std::string error;                // non-empty: the options cannot be used
    std::vector<std::string> unknown; // arguments after the command name that mean nothing here

    bool offline() const { return !framesDir.empty() || !recordFile.empty() || benchmark; }
};

// The C library's atoi, without its undefined overflow: leading blanks and a
// sign accepted, stops at the first non-digit, no digits gives 0, values
// beyond int saturate.
int parseIntLikeAtoi(const char* text);

// How the messages about unusable options name them: as typed on a command
// line ("--start takes ..., not 'abc'"), or, for a page that passes the
// options of its address as arguments, as written there ("The address
// option start=abc cannot be used: start takes ...").
enum class OptionSpelling { commandLine, address };

// Scans every argument from the command name on; later options win; the
// four window options are matched case-sensitively on the first 1023 bytes.
ShowOptions scanArguments(const std::vector<std::string>& args, OptionSpelling spelling = OptionSpelling::commandLine);

// The --help text.
std::string usageText(const std::string& commandName);
