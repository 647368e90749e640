// Whether a data file of the show can be read yet. On the desktop every file
// is there from the start (or missing for good, which the loader reports);
// a web page fetches them while the loading screen runs.
#pragma once

namespace platform {
// `path` relative to the data root. Main thread; never blocks.
bool dataFileArrived(const char* path);
} // namespace platform
