/*
 * Finds the folder holding the show's data: dataRootCandidates builds an ordered, normalised list
 * of likely folders without repeats, findDataRoot returns the first that holds every marker file,
 * and the remaining helpers supply the start, executable and installed folders and change the
 * working directory.
 */
#include "platform/data_root.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#ifndef Q9_INSTALLED_DATA_DIR
// Empty when the build names no install folder; dataRootCandidates then skips it.
#define Q9_INSTALLED_DATA_DIR ""
#endif

namespace platform {

std::vector<std::string> dataRootCandidates(const std::string& startFolder, const std::string& executableFolder,
                                            const std::string& installedDataFolder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    const auto add = [&](const fs::path& p) {
        if (p.empty())
            return;
        // Normalising collapses "/usr/bin/../share/quorblestration9" into
        // "/usr/share/quorblestration9", and dropping a trailing slash lets "/opt/x/" and "/opt/x"
        // count as one entry; a size of 1 keeps "/" itself.
        std::string s = p.lexically_normal().string();
        if (s.size() > 1 && s.back() == '/')
            s.pop_back();
        if (std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    };
    add(startFolder);
    add(executableFolder);
    if (!executableFolder.empty())
        add(fs::path(executableFolder) / ".." / "share" / "quorblestration9");
    add(installedDataFolder);
    return out;
}

std::string findDataRoot(const std::vector<std::string>& candidates)
{
    namespace fs = std::filesystem;
    for (const std::string& folder : candidates) {
        bool complete = true;
        for (const char* marker : dataRootMarkers) {
            std::error_code ec;
            // The error_code form keeps a missing or unreadable path from throwing; it counts as
            // absent, and once complete is false the remaining checks are skipped.
            complete = complete && fs::is_regular_file(fs::path(folder) / marker, ec);
        }
        if (complete)
            return folder;
    }
    return "";
}

std::string executableFolder()
{
    std::error_code ec;
    // Without /proc the result is "", which dataRootCandidates leaves out.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string currentFolder()
{
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::string() : here.string();
}

bool changeFolder(const std::string& folder) { return ::chdir(folder.c_str()) == 0; }

std::string installedDataFolder() { return Q9_INSTALLED_DATA_DIR; }

} // namespace platform
