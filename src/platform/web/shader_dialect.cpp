// WebGL 1: GLSL ES 1.00, whose default needs no #version line. The
// emulation renames the fixed-function inputs but declares no normal
// matrix; the fragment stage's dFdx needs OES_standard_derivatives.
#include "platform/shader_dialect.h"

#include "platform/gl.h"

#include <cstring>

namespace platform {

bool driverOffersShaders(std::string& why)
{
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions && std::strstr(extensions, "OES_standard_derivatives"))
        return true;
    why = "the browser's WebGL lacks OES_standard_derivatives";
    return false;
}

// The normal matrix from the modelview's upper 3 x 3: its cofactors, which
// are the inverse transpose up to the determinant (the sign kept, the
// length left to the shader's normalize).
const char* shaderStagePreamble()
{
    return "mat3 q9NormalMatrix(mat4 m)\n{\n    vec3 a = m[0].xyz, b = m[1].xyz, c = m[2].xyz;\n"
           "    return mat3(cross(b, c), cross(c, a), cross(a, b)) * sign(dot(a, cross(b, c)));\n}\n";
}

std::string adaptShaderSource(std::string source)
{
    const std::string name = "gl_NormalMatrix";
    for (size_t at = source.find(name); at != std::string::npos; at = source.find(name, at))
        source.replace(at, name.size(), "q9NormalMatrix(gl_ModelViewMatrix)");
    return source;
}

} // namespace platform
