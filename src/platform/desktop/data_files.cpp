/*
 * On the desktop every data file counts as already arrived, whatever the path.
 */
#include "platform/data_files.h"

namespace platform {
bool dataFileArrived(const char*) { return true; }
} // namespace platform
