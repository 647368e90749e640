#define Q9_GL_COMPAT_IMPLEMENTATION // the calls below reach the real GL
#include "platform/gl.h"
#include "platform/web/gl_compat/context.h"

#include <SDL2/SDL.h>

#include <memory>

namespace glcompat {

ContextState& currentContext()
{
    // The show makes one context; the tests make one after another.
    static std::unordered_map<SDL_GLContext, std::unique_ptr<ContextState>> states;
    std::unique_ptr<ContextState>& state = states[SDL_GL_GetCurrentContext()];
    if (!state)
        state = std::make_unique<ContextState>();
    return *state;
}

} // namespace glcompat
