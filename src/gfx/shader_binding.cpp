// Binding: which stages are enabled and bound, the linked program that puts
// in use, and the samplers' textures on their units.
#include "gfx/shader_backend_state.h"

namespace shader {
namespace {

// Index 0 holds the fragment stage and index 1 the vertex stage, as slot maps them. inUse mirrors
// the last glUseProgram call, so unchanged bindings make no GL call.
struct Binding {
    bool enabled[2] = {false, false};
    Program* bound[2] = {nullptr, nullptr};
    GLuint inUse = 0;
} binding;

size_t slot(Profile profile) { return profile == Profile::fragment ? 0 : 1; }

// Programs from different contexts never form a pair. Otherwise the context's pairs are searched
// for this exact fragment and vertex pair.
const LinkedPair* pairFor(const Program* fragment, const Program* vertex)
{
    if (fragment->context != vertex->context)
        return nullptr;
    for (const LinkedPair& p : fragment->context->pairs)
        if (p.fragment == fragment && p.vertex == vertex)
            return &p;
    return nullptr;
}

// Puts the linked program of the bound stages in use while both profiles are
// on; fixed function otherwise.
void applyBinding()
{
    // 0 selects fixed function. It stays 0 unless both profiles are on and both stages are bound.
    GLuint wanted = 0;
    Program* fragment = binding.bound[0];
    Program* vertex = binding.bound[1];
    if (binding.enabled[0] && binding.enabled[1] && fragment && vertex) {
        const LinkedPair* pair = pairFor(fragment, vertex);
        if (pair)
            wanted = pair->program;
        else
            detail::raise(Error::programsNotLinked);
    }
    if (wanted != binding.inUse) {
        glUseProgram(wanted);
        binding.inUse = wanted;
    }
}

} // namespace

GLuint detail::programInUse() { return binding.inUse; }

// Every change to enables or bindings goes through applyBinding, so the program in use always
// follows the current state.
void enableProfile(Profile profile)
{
    binding.enabled[slot(profile)] = true;
    applyBinding();
}

void disableProfile(Profile profile)
{
    binding.enabled[slot(profile)] = false;
    applyBinding();
}

// An unknown or unloaded program raises an error and leaves the current binding unchanged.
void bindProgram(Program* program)
{
    if (!detail::knownProgram(program)) {
        detail::raise(Error::invalidProgram);
        return;
    }
    if (!program->loaded) {
        detail::raise(Error::programNotLoaded);
        return;
    }
    binding.bound[slot(program->profile)] = program;
    applyBinding();
}

void unbindProgram(Profile profile)
{
    binding.bound[slot(profile)] = nullptr;
    applyBinding();
}

// Returns null without raising an error. This happens when the sampler is missing, is not a 2D
// sampler, or was not linked into this program.
Parameter* getNamedParameter(Program* program, const char* name)
{
    if (!detail::knownProgram(program) || !program->loaded || !name)
        return nullptr;
    Parameter* sampler = detail::samplerNamed(program->context, name);
    if (!sampler || sampler->type != GL_SAMPLER_2D)
        return nullptr;
    for (const Program* user : sampler->users)
        if (user == program)
            return sampler;
    return nullptr;
}

void setTextureParameter(Parameter* parameter, GLuint texture)
{
    if (!detail::knownParameter(parameter)) {
        detail::raise(Error::invalidParameter);
        return;
    }
    // The texture is always stored. It reaches the unit now only while the sampler is enabled;
    // otherwise it is bound at the next enable.
    parameter->texture = texture;
    if (parameter->enabled) {
        GLint active = GL_TEXTURE0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + parameter->unit));
        glBindTexture(GL_TEXTURE_2D, texture);
        glActiveTexture(static_cast<GLenum>(active));
    }
}

void enableTextureParameter(Parameter* parameter)
{
    if (!detail::knownParameter(parameter)) {
        detail::raise(Error::invalidParameter);
        return;
    }
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + parameter->unit));
    // The earlier binding is saved only on the first enable. A repeat enable would otherwise save
    // the sampler's own texture, and disable could never restore the original.
    if (!parameter->enabled)
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &parameter->previousBinding);
    glBindTexture(GL_TEXTURE_2D, parameter->texture);
    glActiveTexture(static_cast<GLenum>(active));
    parameter->enabled = true;
}

void disableTextureParameter(Parameter* parameter)
{
    if (!detail::knownParameter(parameter)) {
        detail::raise(Error::invalidParameter);
        return;
    }
    // Disabling a sampler that is not enabled does nothing, so the unit keeps its binding.
    if (!parameter->enabled)
        return;
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + parameter->unit));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(parameter->previousBinding));
    glActiveTexture(static_cast<GLenum>(active));
    parameter->enabled = false;
}

int parameterTextureUnit(const Parameter* parameter)
{
    // Unknown handles give -1, which no unit number can be.
    return detail::knownParameter(parameter) ? parameter->unit : -1;
}

} // namespace shader
