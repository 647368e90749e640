/*
 * Tests scanArguments, which turns an argument list into ShowOptions. The parameterised cases pin
 * how --window, --fullscreen, --width= and --height= match: exactly, case-sensitively, with later
 * elements winning. Their values convert like atoi, saturating on overflow and reading at most
 * 1023 bytes. Further tests cover the viewer options, errors for unusable or contradictory values
 * in both the command-line and address spelling, unknown options, sizeGiven, and parseIntLikeAtoi
 * against std::atoi.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// name labels the generated test; args leave out the command name, which the test puts in front.
struct ArgCase {
    const char* name;
    std::vector<std::string> args;
    bool fullscreen;
    int width;
    int height;
};

// Lets gtest print a failing case by its name instead of the struct's bytes.
void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.name; }

class OptionsScan : public ::testing::TestWithParam<ArgCase> {};

TEST_P(OptionsScan, GivesWindowSettings)
{
    const ArgCase& c = GetParam();
    // Element zero is scanned too, so the command name is one that matches no option.
    std::vector<std::string> args = {"quorblestration9"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ShowOptions o = scanArguments(args);
    EXPECT_EQ(o.fullscreen, c.fullscreen);
    EXPECT_EQ(o.width, c.width);
    EXPECT_EQ(o.height, c.height);
    // No size here is refused, not even 0 or -5.
    EXPECT_TRUE(o.error.empty());
}

// 5000 sevens overflow int, so the width saturates at INT_MAX.
const std::string longDigits = "--width=" + std::string(5000, '7');
// "--width=" is 8 bytes; 1012 blanks bring it to 1020 and "640" ends exactly at byte 1023. A
// 1023-byte cut therefore keeps 640 and drops "999". The blanks are skipped as atoi skips them.
const std::string cutAtBuffer = "--width=" + std::string(1015 - 3, ' ') + "640" + "999";

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsScan,
    ::testing::Values(ArgCase{"none", {}, true, 1920, 1080},
                      ArgCase{"windowed720", {"--window", "--width=1280", "--height=720"}, false, 1280, 720},
                      ArgCase{"laterWins", {"--window", "--fullscreen"}, true, 1920, 1080},
                      ArgCase{"laterWidthWins", {"--width=800", "--width=640"}, true, 640, 1080},
                      ArgCase{"emptyWidthKeeps", {"--width="}, true, 1920, 1080},
                      ArgCase{"lettersGiveZero", {"--width=abc"}, true, 0, 1080},
                      ArgCase{"digitsThenLetters", {"--width=800abc"}, true, 800, 1080},
                      ArgCase{"blanksAndSign", {"--height=  -5"}, true, 1920, -5},
                      ArgCase{"plusSign", {"--height=+600"}, true, 1920, 600},
                      ArgCase{"capitalIgnored", {"--Window"}, true, 1920, 1080},
                      ArgCase{"singleDashIgnored", {"-window"}, true, 1920, 1080},
                      ArgCase{"notWhole", {"--windowed"}, true, 1920, 1080},
                      ArgCase{"heightWithoutEquals", {"--heightX720"}, true, 1920, 1080},
                      ArgCase{"overflowSaturates", {longDigits}, true, INT_MAX, 1080},
                      // Only the first 1023 bytes are looked at: the trailing 999 is cut off.
                      ArgCase{"cutAt1023", {cutAtBuffer}, true, 640, 1080}),
    [](const ::testing::TestParamInfo<ArgCase>& info) { return std::string(info.param.name); });

// A lone "--window" as element zero still turns full screen off.
TEST(OptionsScan, ScansFromElementZero)
{
    // The command name is scanned like every other element.
    const ShowOptions o = scanArguments({"--window"});
    EXPECT_FALSE(o.fullscreen);
}

TEST(OptionsViewer, ParsesExtras)
{
    // --start is in milliseconds; with --frames and --record given, offline() holds.
    const ShowOptions o = scanArguments({"q9", "--frames=out", "--fps=4", "--start=54000", "--record=a.mp4"});
    EXPECT_EQ(o.framesDir, "out");
    EXPECT_EQ(o.fps, 4);
    EXPECT_EQ(o.startMs, 54000u);
    EXPECT_EQ(o.recordFile, "a.mp4");
    EXPECT_FALSE(o.benchmark);
    EXPECT_TRUE(o.offline());
    EXPECT_TRUE(o.error.empty());
    // --start=86000 with --benchmark is no error: the no-frame-left rule applies only when frames
    // or a recording are written.
    const ShowOptions b = scanArguments({"q9", "--benchmark", "--start=86000"});
    EXPECT_TRUE(b.benchmark);
    EXPECT_TRUE(b.error.empty()) << b.error;
}

TEST(OptionsViewer, RefusesContradictoryOutputs)
{
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Errors are matched by substring, so only the reason has to appear.
    const Case cases[] = {
        {{"q9", "--benchmark", "--frames=out"}, "--benchmark times the show and writes nothing"},
        {{"q9", "--record=a.mp4", "--benchmark"}, "--benchmark times the show and writes nothing"},
        {{"q9", "--start=86000", "--record=a.mp4"}, "--start=86000 leaves no frame to write"},
        {{"q9", "--frames=out", "--start=86000"}, "--start=86000 leaves no frame to write"},
    };
    for (const Case& c : cases)
        EXPECT_NE(scanArguments(c.args).error.find(c.says), std::string::npos) << c.args[1] << " " << c.args[2];
    // 85999 is the latest start that still leaves a frame before the show's end at 86000.
    EXPECT_TRUE(scanArguments({"q9", "--frames=out", "--start=85999"}).error.empty());
}

TEST(OptionsViewer, RefusesUnusableValues)
{
    // Unlike --width=, an empty --fps, --frames or --record value is an error. --fps must be at
    // least 1, and --start must lie between 0 and 86000.
    for (const char* bad : {"--fps=0", "--fps=abc", "--fps=", "--start=-1", "--start=90000", "--frames=", "--record="})
        EXPECT_FALSE(scanArguments({"q9", bad}).error.empty()) << bad;
}

// A page passes the options of its address as arguments: what it says names
// them as they are written there, with no command-line flag in sight.
TEST(OptionsViewer, AddressSpellingNamesTheOptionAsWrittenInTheAddress)
{
    // Each message must begin with its text (find returns 0) and contain no "--". The same
    // arguments in the default spelling must not use the address wording.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"q9", "--start=abc"},
         "The address option start=abc cannot be used: start takes a show time in milliseconds from 0 to 86000."},
        {{"q9", "--start=90000"}, "The address option start=90000 cannot be used: start takes a show time"},
        {{"q9", "--fps=0"}, "The address option fps=0 cannot be used: fps takes a whole number of frames"},
        {{"q9", "--frames=/frames", "--benchmark"},
         "The address options benchmark and frames cannot be used together: benchmark times the show and writes "
         "nothing."},
        {{"q9", "--frames=/frames", "--start=86000"},
         "The address option start=86000 cannot be used with frames: it leaves no frame to write; start before 86000."},
    };
    for (const Case& c : cases) {
        const std::string error = scanArguments(c.args, OptionSpelling::address).error;
        EXPECT_EQ(error.find(c.says), 0u) << error;
        EXPECT_EQ(error.find("--"), std::string::npos) << error;
        EXPECT_EQ(scanArguments(c.args).error.find("The address"), std::string::npos) << "the command line's own words";
    }
    // The command-line spelling names the flag and quotes the raw value.
    EXPECT_EQ(scanArguments({"q9", "--start=abc"}).error,
              "--start takes a show time in milliseconds from 0 to 86000, not 'abc'");
}

TEST(OptionsScan, NamesWhatItDoesNotKnowButNeverTheCommandName)
{
    // The first element is the command name, so it is not reported. "-h" and the empty "--width="
    // are known options and are not listed either.
    const ShowOptions o = scanArguments({"--bogus-command", "--bogus", "--Window", "--widht=1280", "-window",
                                         "--window", "--width=", "--heightX720", "-h", "--benchmark", "--benchmarks"});
    EXPECT_EQ(o.unknown, (std::vector<std::string>{"--bogus", "--Window", "--widht=1280", "-window", "--heightX720",
                                                   "--benchmarks"}));
    EXPECT_FALSE(o.fullscreen);
    EXPECT_EQ(o.width, 1920) << "an unknown option changes nothing";
    EXPECT_TRUE(o.error.empty());
}

TEST(OptionsScan, KnowsWhenTheSizeWasGiven)
{
    // sizeGiven is set only by a width or height value that takes effect. An empty value does not
    // count; a value equal to the default does.
    EXPECT_FALSE(scanArguments({"q9", "--window"}).sizeGiven);
    EXPECT_FALSE(scanArguments({"q9", "--window", "--width=", "--height="}).sizeGiven) << "an empty value sets nothing";
    EXPECT_TRUE(scanArguments({"q9", "--height=720"}).sizeGiven);
    EXPECT_TRUE(scanArguments({"q9", "--width=1920"}).sizeGiven) << "the default size, asked for, is taken as given";
}

TEST(OptionsAtoi, MatchesTheCLibraryWithinRange)
{
    // Within int range the result matches std::atoi, including leading whitespace, a sign,
    // trailing letters and an empty string. Out-of-range input is checked against INT_MAX and
    // INT_MIN directly instead.
    for (const char* s : {"0", "42", "-17", "  12x", "\t+9", "", "x1", "2147483647", "-2147483648"})
        EXPECT_EQ(parseIntLikeAtoi(s), std::atoi(s)) << s;
    EXPECT_EQ(parseIntLikeAtoi("99999999999999999999"), INT_MAX);
    EXPECT_EQ(parseIntLikeAtoi("-99999999999999999999"), INT_MIN);
}

} // namespace
