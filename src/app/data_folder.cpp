#include "app/data_folder.h"

#include "app/options.h"
#include "platform/data_root.h"

#include <filesystem>

namespace {
void makeAbsolute(std::string& path, const std::string& startFolder)
{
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
        error = "cannot find the show's files (";
        for (const char* marker : platform::dataRootMarkers)
            error += std::string(marker) + (marker == platform::dataRootMarkers[2] ? ")" : ", ");
        error += " in ";
        for (size_t i = 0; i < candidates.size(); ++i)
            error += (i == 0 ? "" : i + 1 == candidates.size() ? " or " : ", ") + candidates[i];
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
