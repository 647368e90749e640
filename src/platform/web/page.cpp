#include "platform/web/page.h"

#include <emscripten.h>

namespace platform {
namespace {
// clang-format off
EM_JS(void, callState, (const char* state, int status), {
    if (Module.q9State)
        Module.q9State(UTF8ToString(state), status);
});
// clang-format on

// clang-format off
EM_JS(void, callBind, (void* show), {
    if (Module.q9Bind)
        Module.q9Bind(show);
});
// clang-format on
} // namespace

void tellPage(const char* state, int status) { callState(state, status); }

void bindPage(void* show) { callBind(show); }

} // namespace platform
