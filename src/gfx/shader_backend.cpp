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

namespace {
// Whether `item` is one of `owned`, the handles its context keeps.
template <class T>
bool ownedBy(const T* item, const std::vector<std::unique_ptr<T>>& owned)
{
    for (const auto& o : owned)
        if (o.get() == item)
            return true;
    return false;
}
} // namespace

bool knownProgram(const Program* program)
{
    return program && knownContext(program->context) && ownedBy(program, program->context->programs);
}

bool knownParameter(const Parameter* parameter)
{
    return parameter && knownContext(parameter->context) && ownedBy(parameter, parameter->context->samplers);
}

} // namespace detail

Context* createContext()
{
    contexts().push_back(std::make_unique<Context>());
    return contexts().back().get();
}

const char* getLastListing(Context* context) { return detail::knownContext(context) ? context->listing.c_str() : ""; }

} // namespace shader
