// What the browser's GL keeps no record of, kept here for each GL context:
// the textures' images, and the fixed-function state the emulation lacks.
// For the supplies' own files; main thread, GL context current.
#pragma once
#include "platform/web/gl_compat.h"

#include <array>
#include <unordered_map>
#include <vector>

namespace glcompat {

struct ImageFacts {
    GLsizei width = 0;
    GLsizei height = 0;
    GLint internalFormat = 0; // 0: no image
};

struct ScissorAttrib {
    bool saved = false;
    GLboolean enabled = GL_FALSE;
    std::array<GLint, 4> box{};
};

struct ArrayPointer {
    GLint size = 0;
    GLenum type = GL_FLOAT;
    GLsizei stride = 0;
    const void* pointer = nullptr;
};

// Texture bookkeeping (textures.cpp).
struct TextureRecords {
    std::unordered_map<GLuint, std::vector<ImageFacts>> images; // by texture name, then level
    ImageFacts proxy;
    GLuint defaultTexture = 0; // holds what GL keeps in texture 0
};

// Fixed-function state (fixed_function.cpp).
struct FixedFunctionState {
    bool genS = false, genT = false, normalize = false;
    GLint modeS = GL_EYE_LINEAR, modeT = GL_EYE_LINEAR;
    std::vector<ScissorAttrib> attribStack;
    std::array<GLfloat, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    ArrayPointer vertices, normals, texCoords;
    // Scratch reused from draw to draw.
    std::vector<GLuint> indices;
    std::vector<GLushort> shortIndices;
    std::vector<GLfloat> generated;
    std::vector<GLfloat> expanded[3];
};

struct ContextState {
    TextureRecords textures;
    FixedFunctionState fixedFunction;
};

// The state of the GL context current on this thread (SDL's), made on first
// use; one for calls made with no SDL context current.
ContextState& currentContext();

} // namespace glcompat
