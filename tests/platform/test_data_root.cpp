// The show's files found from wherever the program is started: the search
// order on real folders, and the built program run from elsewhere.
#include "message_boxes.h"
#include "show_process.h"

#include "app/data_folder.h"
#include "app/options.h"
#include "platform/data_root.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace {
namespace fs = std::filesystem;

// Makes an empty folder under the system temp directory, named with the test's name and the
// process id so that test processes running side by side get separate folders; anything left from
// an earlier run is removed first.
fs::path freshDir(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("q9_root_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Creates the parent folders first, so that a marker inside a subfolder, such as
// data/loadingscreen.jpg, can be written; the file holds one byte.
void touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// A folder holding the marker files, minus the one named.
void layRoot(const fs::path& folder, const std::string& without = "")
{
    // Comparing with the std::string `without` compares text, so leaving out one marker name makes
    // the folder incomplete; with the default empty name, every marker is laid.
    for (const char* marker : platform::dataRootMarkers)
        if (marker != without)
            touch(folder / marker);
}

// One search layout: each of four folders holds all markers, none, or all but the one named, and
// `found` names the folder that should win.
struct SearchCase {
    const char* name;
    const char* start;     // what the start folder holds: "all", "none", or the marker it lacks
    const char* exe;       // the same for the executable's folder (tree/bin)
    const char* share;     // tree/share/quorblestration9
    const char* installed; // tree/prefix/share/quorblestration9
    const char* found;     // "start", "exe", "share", "installed" or "" for none
};

// Lets googletest print a parameter by its name alone in failure messages.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class DataRootSearch : public ::testing::TestWithParam<SearchCase> {};

// Builds the four folders from the case, then checks both the candidate order and the folder the
// search picks from it.
TEST_P(DataRootSearch, TakesTheFirstFolderHoldingAllThreeFiles)
{
    const SearchCase& c = GetParam();
    const fs::path tree = freshDir(c.name);
    const std::map<std::string, fs::path> folders = {{"start", tree / "start"},
                                                     {"exe", tree / "bin"},
                                                     {"share", tree / "share" / "quorblestration9"},
                                                     {"installed", tree / "prefix" / "share" / "quorblestration9"}};
    const std::pair<const char*, const char*> contents[] = {
        {"start", c.start}, {"exe", c.exe}, {"share", c.share}, {"installed", c.installed}};
    for (const auto& [where, what] : contents) {
        const fs::path folder = folders.at(where);
        fs::create_directories(folder);
        // "all" lays every marker, and "none" leaves the folder empty; any other value is taken as
        // the name of the one marker that is missing.
        if (std::string(what) == "all")
            layRoot(folder);
        else if (std::string(what) != "none")
            layRoot(folder, what);
    }
    const std::vector<std::string> candidates = platform::dataRootCandidates(
        folders.at("start").string(), folders.at("exe").string(), folders.at("installed").string());
    // The four folders are distinct, so none of the candidates is dropped as a repeat.
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[2], folders.at("share").string()) << "the share folder beside the program's folder";
    const std::string found = platform::findDataRoot(candidates);
    // An empty `found` means no candidate is complete, and the search then returns an empty
    // string.
    EXPECT_EQ(found, *c.found ? folders.at(c.found).string() : std::string());
    fs::remove_all(tree);
}

// Example: builtForPrefix has a start folder without the loading screen and empty exe and share
// folders, so only the installed folder has all three markers.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataRootSearch,
    ::testing::Values(SearchCase{"startFolderFirst", "all", "all", "all", "all", "start"},
                      SearchCase{"buildTree", "none", "all", "none", "none", "exe"},
                      SearchCase{"noMusicHereMeansNotHere", "vemo.ogg", "all", "all", "all", "exe"},
                      SearchCase{"installedBesideTheProgram", "none", "demofont.glf", "all", "all", "share"},
                      SearchCase{"builtForPrefix", "data/loadingscreen.jpg", "none", "none", "all", "installed"},
                      SearchCase{"nowhere", "vemo.ogg", "demofont.glf", "data/loadingscreen.jpg", "none", ""}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// A directory named vemo.ogg stands in for the missing file; the search must not count it as the
// marker.
TEST(DataRootSearch, AFolderNamedLikeAFileIsNotTheFile)
{
    const fs::path dir = freshDir("dirNotFile");
    layRoot(dir, "vemo.ogg");
    fs::create_directories(dir / "vemo.ogg");
    EXPECT_EQ(platform::findDataRoot({dir.string()}), "");
    fs::remove_all(dir);
}

// The trailing slash is dropped, so the start folder equals the exe folder; the share folder
// beside /opt/q9/bin is the installed folder. That leaves two candidates.
TEST(DataRootSearch, CandidatesAreNormalisedAndNotRepeated)
{
    const std::vector<std::string> c =
        platform::dataRootCandidates("/opt/q9/bin/", "/opt/q9/bin", "/opt/q9/share/quorblestration9");
    EXPECT_EQ(c, (std::vector<std::string>{"/opt/q9/bin", "/opt/q9/share/quorblestration9"}));
}

// Q9_RUN_DIR is a complete data root, so the working folder stays where it is. A relative path is
// resolved against it and normalised, so shots/../frames becomes frames.
TEST(DataRootEnter, PathsTheUserGaveStayRelativeToTheStartFolder)
{
    const fs::path before = fs::current_path();
    fs::current_path(Q9_RUN_DIR); // a data root: nothing moves
    ShowOptions o = scanArguments({"q9", "--frames=shots/../frames", "--record=clip.mp4"});
    std::string error;
    const bool entered = enterDataRoot(o, error);
    const fs::path after = fs::current_path();
    fs::current_path(before);
    ASSERT_TRUE(entered) << error;
    EXPECT_EQ(after, fs::path(Q9_RUN_DIR));
    EXPECT_EQ(o.framesDir, (fs::path(Q9_RUN_DIR) / "frames").string());
    EXPECT_EQ(o.recordFile, (fs::path(Q9_RUN_DIR) / "clip.mp4").string());

    // An absolute --record path comes back unchanged.
    ShowOptions absolute = scanArguments({"q9", "--record=/tmp/q9/clip.mp4"});
    fs::current_path(Q9_RUN_DIR);
    enterDataRoot(absolute, error);
    fs::current_path(before);
    EXPECT_EQ(absolute.recordFile, "/tmp/q9/clip.mp4");
}

std::vector<char> bytesOf(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of `a` is in `b` with the same bytes, and nothing else is.
void expectSameFiles(const fs::path& a, const fs::path& b)
{
    int compared = 0;
    for (const auto& e : fs::directory_iterator(a)) {
        const fs::path other = b / e.path().filename();
        ASSERT_TRUE(fs::exists(other)) << other;
        EXPECT_TRUE(bytesOf(e.path()) == bytesOf(other)) << e.path().filename();
        ++compared;
    }
    // Matching the count of entries in `b` ensures that `b` holds no file that `a` lacks.
    EXPECT_EQ(compared, std::distance(fs::directory_iterator(b), fs::directory_iterator{}));
    EXPECT_EQ(compared, 35 + 1) << "35 loading screens and the show frame at 85000 ms";
}

// A tiny window at 1 fps, starting at 85000 ms, keeps the run short. The trailing space lets more
// arguments be appended.
const char* const shortRun = "--window --width=64 --height=36 --fps=1 --start=85000 ";

// The first run, started from the build folder, gives the reference frames. The second is started
// from an empty folder with a relative --frames value and must write the same bytes there.
TEST(DataRootProcess, FromAnotherFolderTheSameFramesLandWhereItWasStarted)
{
    const fs::path reference = freshDir("reference");
    const ShowRun fromBuild = runShowProcess(std::string(shortRun) + "--frames=" + (reference / "frames").string());
    ASSERT_EQ(fromBuild.status, 0) << fromBuild.err;

    const fs::path elsewhere = freshDir("elsewhere");
    const ShowRun r = runShowProcess(std::string(shortRun) + "--frames=out", "", elsewhere.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(boxesIn(r.err).empty()) << r.err;
    EXPECT_EQ(r.err.find("not loaded"), std::string::npos) << r.err;
    ASSERT_TRUE(fs::is_directory(elsewhere / "out")) << "a relative --frames is relative to the start folder\n"
                                                     << r.err;
    EXPECT_FALSE(fs::exists(fs::path(Q9_RUN_DIR) / "out"));
    expectSameFiles(reference / "frames", elsewhere / "out");
    fs::remove_all(reference);
    fs::remove_all(elsewhere);
}

TEST(DataRootProcess, FoundNowhereSaysWhereItLookedBeforeAnyWindow)
{
    // If an installed copy is complete, the lone program would find it, and this test could not
    // see the failure.
    if (!platform::findDataRoot({platform::installedDataFolder()}).empty())
        GTEST_SKIP() << "a copy is installed in " << platform::installedDataFolder();
    // A lone copy of the program, started from its own folder.
    const fs::path lone = freshDir("lone");
    // Only the executable is copied, so neither its folder nor the share folder beside it holds
    // the markers.
    fs::copy_file(fs::path(Q9_RUN_DIR) / "quorblestration9", lone / "quorblestration9");
    // A display that does not exist: trying to open a window would show a box.
    const ShowRun r = runShowProcess("--window --frames=out", "SDL_VIDEODRIVER=x11 DISPLAY=:97", lone.string(),
                                     (lone / "quorblestration9").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(boxesIn(r.err).empty()) << r.err;
    // The start folder and the program's folder are the same, so the message names three places:
    // that folder, the share folder beside its parent, and the installed folder.
    const std::string expected =
        "quorblestration9: cannot find the show's files (data/loadingscreen.jpg, demofont.glf, "
        "vemo.ogg) in " +
        lone.string() + ", " + (lone.parent_path() / "share/quorblestration9").string() + " or " +
        platform::installedDataFolder() + "\n";
    EXPECT_EQ(r.err, expected);
    EXPECT_FALSE(fs::exists(lone / "out")) << "nothing is written";
    fs::remove_all(lone);
}

} // namespace
