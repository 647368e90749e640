// Desktop OpenGL 2.0 or later takes GLSL 1.20 as it is written.
#include "platform/shader_dialect.h"

#include "platform/gl.h"

namespace platform {

// Fails with a reason on OpenGL ES, or when desktop GL is below 2.0 or its GLSL version string
// does not offer 1.20; a version of 21 is reported as "OpenGL 2.1".
bool driverOffersShaders(std::string& why)
{
    if (!epoxy_is_desktop_gl()) {
        why = "GLSL 1.20 needs desktop OpenGL; this context is OpenGL ES";
        return false;
    }
    const int glVersion = epoxy_gl_version();
    const auto* glsl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    if (glVersion >= 20 && shadingLanguageOffers120(glsl))
        return true;
    why = "GLSL 1.20 needs OpenGL 2.0; the driver offers OpenGL " + std::to_string(glVersion / 10) + "." +
          std::to_string(glVersion % 10) + " with GLSL \"" + (glsl ? glsl : "none") + "\"";
    return false;
}

const char* shaderStagePreamble() { return "#version 120\n"; }

// Sources pass through unchanged; only the version line is prepended.
std::string adaptShaderSource(std::string source) { return source; }

} // namespace platform
