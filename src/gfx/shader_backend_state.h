// What the shader back end's files share: its objects, the registry of
// contexts, the error queue and the bound programs. Not for callers; they
// use shader_backend.h.
#pragma once
#include "gfx/shader_backend.h"

#include <memory>
#include <string>
#include <vector>

namespace shader {

struct Parameter {
    Context* context = nullptr;
    std::string name;
    GLenum type = 0;
    GLint unit = 0;
    GLuint texture = 0;
    GLint previousBinding = 0; // what the unit held before enable
    bool enabled = false;
    std::vector<const Program*> users; // the programs it was linked into
};

struct Program {
    Context* context = nullptr;
    Profile profile = Profile::fragment;
    GLuint shaderObject = 0;
    bool loaded = false;
};

struct LinkedPair {
    const Program* fragment;
    const Program* vertex;
    GLuint program;
};

struct Context {
    std::vector<std::unique_ptr<Program>> programs;
    std::vector<std::unique_ptr<Parameter>> samplers;
    std::vector<LinkedPair> pairs;
    std::string listing;
};

namespace detail {

// Queues `error` and calls the error callback (shader_errors.cpp).
void raise(Error error);

// Whether the handle is one this back end made and still knows
// (shader_backend.cpp).
bool knownContext(const Context* context);
bool knownProgram(const Program* program);
bool knownParameter(const Parameter* parameter);

// The file's text, or false with `why` set (shader_source.cpp).
bool readSource(const char* path, std::string& text, std::string& why);
// True when `entry` appears outside comments as a name followed by "(".
bool definesEntry(const std::string& src, const std::string& entry);
// What is compiled for the stage: the platform's preamble, the stage define,
// `entry` renamed to main, and the adapted source with its own line numbers.
std::string stageText(Profile profile, const char* entry, const std::string& source);

// The context's sampler called `name`, or null (shader_compile.cpp).
Parameter* samplerNamed(Context* context, const char* name);

// The GL program in use, as the binding put it (shader_binding.cpp).
GLuint programInUse();

} // namespace detail
} // namespace shader
