// Messages shown in the page itself: SDL's box is alert(), which stops the
// page's frame loop until someone clicks it away.
#include "platform/message_box.h"

#include <emscripten.h>

#include <cstdio>

namespace platform {
namespace {
MessageBoxObserver observer;

// clang-format off
EM_JS(void, showInPage, (const char* caption, const char* text), {
    if (Module.q9ShowMessage)
        Module.q9ShowMessage(UTF8ToString(caption), UTF8ToString(text));
});
// clang-format on
} // namespace

void showMessageBox(const char* text, const char* caption, WindowHandle)
{
    if (observer)
        observer(caption ? caption : "", text ? text : "");
    showInPage(caption ? caption : "", text ? text : "");
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
}

void setMessageBoxObserver(MessageBoxObserver o) { observer = std::move(o); }

} // namespace platform
