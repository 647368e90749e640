/*
 * Finds the folder that holds the show's data files among candidates built from the start folder,
 * the executable's folder and the installed data folder. It then rebases the user's output paths
 * on the start folder and changes into the found folder. Any failure comes back as a one-line
 * message.
 */
#include "app/data_folder.h"

#include "app/options.h"
#include "platform/data_root.h"

#include <filesystem>
#include <iterator>
#include <vector>

namespace {
// "a, b<last>c": the items with `last` before the final one.
std::string joined(const std::vector<std::string>& items, const char* last)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
    return out;
}

void makeAbsolute(std::string& path, const std::string& startFolder)
{
    // An empty path stays empty, so an option that was not given stays unset; an absolute path is
    // kept as it is, since / with an absolute right side yields that side.
    if (!path.empty() && !startFolder.empty())
        path = (std::filesystem::path(startFolder) / path).lexically_normal().string();
}
} // namespace

bool enterDataRoot(ShowOptions& options, std::string& error)
{
    const std::string start = platform::currentFolder();
    const std::vector<std::string> candidates =
        platform::dataRootCandidates(start, platform::executableFolder(), platform::installedDataFolder());
    const std::string root = platform::findDataRoot(candidates);
    if (root.empty()) {
        const std::vector<std::string> markers(std::begin(platform::dataRootMarkers),
                                               std::end(platform::dataRootMarkers));
        error = "cannot find the show's files (" + joined(markers, ", ") + ") in " + joined(candidates, " or ");
        return false;
    }
    makeAbsolute(options.framesDir, start);
    makeAbsolute(options.recordFile, start);
    if (root != start && !platform::changeFolder(root)) {
        error = "cannot enter the show's folder " + root;
        return false;
    }
    return true;
}
