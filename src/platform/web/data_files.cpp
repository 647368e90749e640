// The page fetches the show's files into the file system while the loading
// screen runs; a file is there once the page says so.
#include "platform/data_files.h"

#include <emscripten.h>

namespace platform {
namespace {
// clang-format off
EM_JS(int, pageHasFile, (const char* path), {
    return Module.q9DataFileArrived ? (Module.q9DataFileArrived(UTF8ToString(path)) ? 1 : 0) : 1;
});
// clang-format on
} // namespace

bool dataFileArrived(const char* path) { return pageHasFile(path) != 0; }

} // namespace platform
