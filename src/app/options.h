// Command-line options of the show.
#pragma once
#include "capture/capture_settings.h"

#include <cstdint>
#include <string>
#include <vector>

// The capture's part (size, frames, recording, benchmark, frame rate, start)
// is the CaptureRequest the options extend.
struct ShowOptions : CaptureRequest {
    bool fullscreen = true;
    bool sizeGiven = false; // --width or --height set a value: taken as given
    bool supersampleGiven = false;
    bool qualityGiven = false;
    bool help = false;
    bool version = false;
    std::string error;                // non-empty: the options cannot be used
    std::vector<std::string> unknown; // arguments after the command name that mean nothing here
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
