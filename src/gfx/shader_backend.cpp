// The back end's contexts, and the checks that a handle is one of theirs.
#include "gfx/shader_backend_state.h"

namespace shader {
namespace {

std::vector<std::unique_ptr<Context>>& contexts()
{
    static std::vector<std::unique_ptr<Context>> all;
    return all;
}

} // namespace

namespace detail {

bool knownContext(const Context* context)
{
    if (!context)
        return false;
    for (const auto& c : contexts())
        if (c.get() == context)
            return true;
    return false;
}

bool knownProgram(const Program* program)
{
    if (!program || !knownContext(program->context))
        return false;
    for (const auto& p : program->context->programs)
        if (p.get() == program)
            return true;
    return false;
}

bool knownParameter(const Parameter* parameter)
{
    if (!parameter || !knownContext(parameter->context))
        return false;
    for (const auto& s : parameter->context->samplers)
        if (s.get() == parameter)
            return true;
    return false;
}

} // namespace detail

Context* createContext()
{
    contexts().push_back(std::make_unique<Context>());
    return contexts().back().get();
}

const char* getLastListing(Context* context) { return detail::knownContext(context) ? context->listing.c_str() : ""; }

} // namespace shader
