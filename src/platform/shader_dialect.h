// What the platform's GL makes of the show's shaders, written in GLSL 1.20:
// whether it compiles them at all, and how a stage's text is adapted to it.
// Main thread, GL context current.
#pragma once
#include <string>

namespace platform {

// Whether the current context compiles the show's shaders; if not, `why`
// says what it lacks.
bool driverOffersShaders(std::string& why);

// The lines put in front of every stage (a #version line, helpers).
const char* shaderStagePreamble();

// A stage's source as the platform's GLSL takes it.
std::string adaptShaderSource(std::string source);

// Whether a GL_SHADING_LANGUAGE_VERSION string ("major.minor[ vendor]")
// names 1.20 or later; false for null or anything else.
bool shadingLanguageOffers120(const char* versionString);

} // namespace platform
