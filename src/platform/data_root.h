// Where the show's files are: the folder holding data/loadingscreen.jpg,
// demofont.glf and vemo.ogg, looked for in a few likely places so the
// program runs from any folder, from the build tree or installed.
#pragma once
#include "platform/show_files.h"

#include <string>
#include <vector>

namespace platform {

// The three files that make a folder the show's data root.
inline constexpr const char* dataRootMarkers[] = {showfiles::loadingScreen, showfiles::font, showfiles::music};

// The folders to look in, in order, without repeats: the start folder, the
// executable's folder, the share folder beside it, and the folder the build
// was configured to install its data into. Empty entries are left out.
std::vector<std::string> dataRootCandidates(const std::string& startFolder, const std::string& executableFolder,
                                            const std::string& installedDataFolder);

// The first candidate holding every marker file, or "" when none does.
std::string findDataRoot(const std::vector<std::string>& candidates);

// The folder of the running executable (from /proc/self/exe), or "".
std::string executableFolder();

// The current working directory, or "".
std::string currentFolder();

// Makes `folder` the working directory; false when it cannot.
bool changeFolder(const std::string& folder);

// The data folder of the prefix this program was built to be installed in.
std::string installedDataFolder();

} // namespace platform
