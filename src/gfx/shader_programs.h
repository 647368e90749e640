// The show's one pair of shader programs, loaded from "data/shader.cg", and
// the error handler that turns a shader error into a message box and a
// failure for the driver to end the show with.
#pragma once
#include "gfx/shader_backend.h"

#include <cstddef>
#include <string>

// A program handle; the programs live until the process ends.
using ShaderProgram = shader::Program*;

// The one shader context; made by setupShaders, read by onCgError.
extern shader::Context* shaderContext;

struct ShaderPrograms {
    ShaderProgram psProgram = nullptr; // "psMain", fragment stage
    ShaderProgram vsProgram = nullptr; // "vsMain", vertex stage
};

// Makes shaderContext, installs onCgError, then creates and loads the
// fragment program and after it the vertex program, each compiled from
// "data/shader.cg" (relative to the working directory). Needs the GL context
// current. A failure goes through onCgError: see takeShaderError.
ShaderPrograms setupShaders();

// The error callback: shows the pending errors and the last compile or link
// log in the "CG-Error" box and marks the failure. Errors that follow before
// the failure is taken are dropped without a box.
void onCgError();

// Whether a shader error was reported since the last call; clears it. The
// driver ends the show with status 1 when it is (a shader that failed is a
// failure), before another frame is presented.
bool takeShaderError();

// The box text: first + "\n" + second (when given) + "\n" + listing +
// "\n\n", each copied as it stands, cut to fit a 65,536-byte buffer with its
// terminating NUL and never inside a UTF-8 sequence.
constexpr size_t shaderErrorBufferBytes = 65536;
std::string composeShaderErrorText(const char* first, const char* second, const char* listing);
