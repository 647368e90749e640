/*
 * Turns the process's arguments into ShowOptions and writes the help text. scanArguments walks
 * every argument in order, matching the window options on a copy cut to the conversion buffer's
 * length and all others on the full text. Whole-number options go through readCount, which checks
 * each value against its CountOption range and writes a message, in the requested spelling, into
 * the single shared error field. After the loop, combinationError looks for options that cannot go
 * together, but only when no single option failed. Later arguments overwrite earlier values, and a
 * later failing option overwrites an earlier message.
 */
#include "app/options.h"

#include "app/schedule.h"

#include <climits>
#include <cstring>
#include <string>

// Accumulates the digits in a long long whose magnitude is held at INT_MAX + 1, so no digit string
// can overflow it. Negating that cap gives exactly INT_MIN. So "-2147483648" and "-99999999999"
// both give INT_MIN, while "2147483648" saturates to INT_MAX.
int parseIntLikeAtoi(const char* text)
{
    // A null pointer reads as 0 rather than being dereferenced.
    if (!text)
        return 0;
    const char* p = text;
    // These are the six characters that isspace treats as blanks in the "C" locale.
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    // Only one sign is taken, so "+-5" stops at the '-' and gives 0.
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // The cap is checked after every digit, so the next multiplication by 10 starts from at
        // most INT_MAX + 1 and stays far inside long long.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    // Only positive runs of 2147483648 or more reach this clamp.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

namespace {
// One byte of the buffer is kept for the terminator, so arguments are cut to 1023 characters.
constexpr size_t conversionBuffer = 1024; // what the narrow conversion holds

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// Parses a non-negative decimal count for the viewer options; -1 when the
// text is not one.
long long parseCount(const std::string& text)
{
    // At most 12 digits keeps v below 10^12, far inside long long. Empty text gives -1, and so
    // does a sign or blank, which fails the digit test below.
    if (text.empty() || text.size() > 12)
        return -1;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "--start=abc" as an address writes it: "start=abc".
std::string asInAddress(const std::string& option) { return option.substr(2); }

// A whole-number option: its prefix, the range it takes and how the
// messages say so.
struct CountOption {
    const char* prefix; // with its "="
    long long low;
    long long high;
    std::string takes;
};

const std::string showEnd = std::to_string(showEndMs);
const CountOption fpsOption{"--fps=", 1, 1000, "a whole number of frames per second from 1 to 1000"};
const CountOption startOption{"--start=", 0, showEndMs, "a show time in milliseconds from 0 to " + showEnd};
const CountOption supersampleOption{"--supersample=", 1, 4, "a whole factor from 1 to 4"};
const CountOption qualityOption{"--quality=", 0, 100, "a number from 0 (smallest file) to 100 (visually lossless)"};

// The text after the option's prefix, which `arg` starts with.
std::string valueOf(const std::string& arg, const char* prefix) { return arg.substr(std::strlen(prefix)); }

// Reads the whole number after the option's prefix into `out` when it lies
// in the option's range; otherwise says what the option takes.
template <class T>
void readCount(const std::string& full, const CountOption& option, T& out, std::string& error, OptionSpelling spelling)
{
    // The value is read from the uncut argument.
    const std::string text = valueOf(full, option.prefix);
    const long long v = parseCount(text);
    // Every option's low is at least 0, so the -1 from parseCount always fails this test.
    if (v >= option.low && v <= option.high) {
        // On failure `out` is left untouched and keeps its default or an earlier value.
        out = static_cast<T>(v);
        return;
    }
    const char* takes = option.takes.c_str();
    // Drops the trailing "=". For example, "--fps=" becomes "--fps". Then "--fps=0" reads "--fps
    // takes a whole number of frames per second from 1 to 1000, not '0'", or with the address
    // spelling, "The address option fps=0 cannot be used: fps takes …".
    const std::string flag(option.prefix, std::strlen(option.prefix) - 1);
    if (spelling == OptionSpelling::address)
        error = "The address option " + asInAddress(full) + " cannot be used: " + asInAddress(flag) + " takes " +
                takes + ".";
    else
        error = flag + " takes " + takes + ", not '" + text + "'";
}

// What cannot be combined, in the spelling asked for.
std::string combinationError(const ShowOptions& o, bool writes, OptionSpelling spelling)
{
    const bool address = spelling == OptionSpelling::address;
    // The checks run in this order and the first match wins. So benchmark with an output is
    // reported even when the start or supersample options are also wrong.
    if (o.benchmark && writes)
        return address ? "The address options benchmark and frames cannot be used together: benchmark times the show "
                         "and writes nothing."
                       : "--benchmark times the show and writes nothing; use it without --frames and --record";
    // Start is parsed only up to showEndMs, so from the command line only exactly showEndMs
    // (86000) reaches this check, and only when frames or a recording are asked for.
    if (writes && o.startMs >= showEndMs) {
        const std::string start = "start=" + std::to_string(o.startMs);
        return address ? "The address option " + start +
                             " cannot be used with frames: it leaves no frame to write; "
                             "start before " +
                             showEnd + "."
                       : "--" + start + " leaves no frame to write; start before " + showEnd;
    }
    // These two messages read the same in both spellings.
    if (o.supersampleGiven && !writes)
        return "--supersample only works with --record or --frames";
    // Quality needs a recording; --frames alone does not satisfy it.
    if (o.qualityGiven && o.recordFile.empty())
        return "--quality only works with --record";
    // An empty string tells the caller the options can be used together.
    return "";
}
} // namespace

// Index 0 is scanned like any other argument, so a command name that equals an option would set
// that option.
ShowOptions scanArguments(const std::vector<std::string>& args, OptionSpelling spelling)
{
    ShowOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& full = args[i];
        // Longer arguments are cut, as the fixed conversion buffer would.
        const std::string arg = full.substr(0, conversionBuffer - 1);
        if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--window") {
            o.fullscreen = false;
        } else if (startsWith(arg, "--width=")) {
            // "--width=" with nothing after it changes neither the width nor sizeGiven.
            // Non-numeric text such as "abc" sets the width to 0 and still marks the size as
            // given.
            if (const std::string value = valueOf(arg, "--width="); !value.empty()) {
                o.width = parseIntLikeAtoi(value.c_str());
                o.sizeGiven = true;
            }
        } else if (startsWith(arg, "--height=")) {
            if (const std::string value = valueOf(arg, "--height="); !value.empty()) {
                o.height = parseIntLikeAtoi(value.c_str());
                o.sizeGiven = true;
            }
        } else if (startsWith(full, "--frames=")) {
            o.framesDir = valueOf(full, "--frames=");
            // An empty folder or file name sets an error. A later valid argument does not clear
            // it, because no branch resets the error field.
            if (o.framesDir.empty())
                o.error = "--frames needs a folder, as in --frames=shots";
        } else if (startsWith(full, "--record=")) {
            o.recordFile = valueOf(full, "--record=");
            if (o.recordFile.empty())
                o.error = "--record needs a file name, as in --record=show.mp4";
        } else if (startsWith(full, fpsOption.prefix)) {
            readCount(full, fpsOption, o.fps, o.error, spelling);
        } else if (startsWith(full, startOption.prefix)) {
            readCount(full, startOption, o.startMs, o.error, spelling);
        } else if (startsWith(full, supersampleOption.prefix)) {
            readCount(full, supersampleOption, o.supersample, o.error, spelling);
            // The flag is set even when the value was rejected. The error already set then stops
            // the combination check.
            o.supersampleGiven = true;
        } else if (startsWith(full, qualityOption.prefix)) {
            readCount(full, qualityOption, o.quality, o.error, spelling);
            // As with supersample, the flag is set even for a rejected value.
            o.qualityGiven = true;
        } else if (full == "--benchmark") {
            o.benchmark = true;
        } else if (full == "--help" || full == "-h") {
            o.help = true;
        } else if (full == "--version") {
            o.version = true;
        } else if (i > 0) {            // the command name is scanned but never unknown
            o.unknown.push_back(full); // ignored, but the user hears of it
        }
    }
    // The combination is judged only when no single option failed, so at most one message is
    // reported.
    if (o.error.empty())
        o.error = combinationError(o, !o.framesDir.empty() || !o.recordFile.empty(), spelling);
    return o;
}

// The start range in the text is built from showEnd, so it follows showEndMs.
std::string usageText(const std::string& commandName)
{
    return "Usage: " + commandName +
           " [options]\n"
           "Plays the 86-second show \"Quorblestration 9\" with its music.\n"
           "\n"
           "Window:\n"
           "  --fullscreen      play full screen (default): the display switches to the\n"
           "                    requested size, or the show fills the desktop as it is\n"
           "  --window          play in a framed window instead\n"
           "  --width=N         width in the desktop's units, pixels unless it is scaled\n"
           "                    (default 1920, or what fits the desktop); --frames,\n"
           "                    --record and --benchmark draw exactly N pixels\n"
           "  --height=N        height likewise (default 1080, or what fits the desktop)\n"
           "\n"
           "Viewing and sharing:\n"
           "  --start=MS        begin at show time MS (0 to " +
           showEnd +
           ")\n"
           "  --frames=DIR      render offline, writing DIR/frame_NNNNNN.png and DIR/loading_NN.png\n"
           "  --record=FILE     render offline into a video with its music (needs ffmpeg;\n"
           "                    .mp4, .mkv or .webm)\n"
           "  --fps=N           frame rate of --frames, --record and --benchmark (default 60)\n"
           "  --supersample=N   draw --frames and --record N times larger (1 to 4) and reduce\n"
           "                    each frame, for smooth edges (default 1)\n"
           "  --quality=N       video quality of --record, 0 (smallest file) to 100 (visually\n"
           "                    lossless; default 75)\n"
           "  --benchmark       time every segment offline and print a table\n"
           "  --help            show this text\n"
           "  --version         show the version\n"
           "\n"
           "Keys: Escape ends the show.\n"
           "Exit status: 0 when the show ends, after Escape or a closed window;\n"
           "             1 when the show's files are not found, the window or GL context\n"
           "               cannot be made, a shader fails, the options are unusable, a\n"
           "               recording fails, or a frame of --frames cannot be written.\n"
           "The show's files are looked for in the current folder, the program's folder,\n"
           "../share/quorblestration9 beside it, and the folder it was installed to.\n";
}
