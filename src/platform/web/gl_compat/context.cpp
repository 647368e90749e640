#define Q9_GL_COMPAT_IMPLEMENTATION // the calls below reach the real GL
#include "platform/gl.h"
#include "platform/web/gl_compat/context.h"

#include <SDL2/SDL.h>

#include <memory>

namespace glcompat {

namespace {
// The show makes one context; the tests make one after another.
std::unordered_map<SDL_GLContext, std::unique_ptr<ContextState>> states;
} // namespace

void forgetContext(void* context) { states.erase(static_cast<SDL_GLContext>(context)); }

ContextState& currentContext()
{
    std::unique_ptr<ContextState>& state = states[SDL_GL_GetCurrentContext()];
    if (!state)
        state = std::make_unique<ContextState>();
    return *state;
}

} // namespace glcompat
