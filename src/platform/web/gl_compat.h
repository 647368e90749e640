// What the browser's GL (WebGL 1 behind emscripten's legacy GL emulation)
// lacks of the fixed-function GL and GLU that the show calls, built from what
// it has. platform/web/platform_gl.h sends the show's calls here in the web build;
// the desktop tests link them (q9_gl_compat) and hold them against GLU and
// Mesa. Main thread, GL context current.
//
// The emulation keeps no record of some state (texture sizes, texture
// generation, the scissor attribute stack, the current colour), so these
// keep it, one record for each GL context (gl_compat/context.h). The files
// in gl_compat/ hold the GLU supplies, the texture bookkeeping and the
// fixed-function state.
#pragma once
// GL types come from the GL headers included before this.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace glcompat {

// GLU's camera helpers, multiplying the current matrix as GLU does
// (emscripten's gluPerspective replaces it and its gluLookAt does nothing).
void lookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
            GLdouble upX, GLdouble upY, GLdouble upZ);
void perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);

// gluBuild2DMipmaps for unsigned bytes: GLU's power-of-two scaling and
// halving on the CPU, every level uploaded. Returns 0, or a GLU error code.
GLint build2DMipmaps(GLenum target, GLint components, GLsizei width, GLsizei height, GLenum format, GLenum type,
                     const void* data);

// Internal formats given as component counts become the format (WebGL
// takes nothing else); the proxy target is answered here against
// GL_MAX_TEXTURE_SIZE; each level's size and format are kept for the query.
void texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                GLenum format, GLenum type, const void* pixels);
// Width, height, internal format and component sizes of the bound texture
// (or the last proxy), from what texImage2D kept.
void getTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params);
// GL_CLAMP, unknown to WebGL, as GL_CLAMP_TO_EDGE.
void texParameteri(GLenum target, GLenum pname, GLint param);
void texParameterf(GLenum target, GLenum pname, GLfloat param);
// Enumerated values go to glTexEnvi, the one the emulation takes.
void texEnvf(GLenum target, GLenum pname, GLfloat param);
// Name 0 is a texture that holds images, as GL's default texture does.
void bindTexture(GLenum target, GLuint texture);
// A name handed out or deleted forgets what was kept about it.
void genTextures(GLsizei n, GLuint* textures);
void deleteTextures(GLsizei n, const GLuint* textures);
// WebGL refuses to copy a frame without alpha into an RGBA texture; GL
// reads that alpha as 1, as an RGB texture does. Such a texture is made RGB
// (black) on its first copy.
void copyTexSubImage2D(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x, GLint y, GLsizei width,
                       GLsizei height);

// Texture generation and normalisation are kept here; the rest goes on.
void enable(GLenum cap);
void disable(GLenum cap);
GLboolean isEnabled(GLenum cap);
// Only GL_SCISSOR_BIT is saved and restored (all the show pushes).
void pushAttrib(GLbitfield mask);
void popAttrib();

// WebGL reads only the drawing buffer (the emulation throws on the call):
// the back buffer, which is all the show reads.
void readBuffer(GLenum mode);

// The current colour, for GL_CURRENT_COLOR.
void color3f(GLfloat r, GLfloat g, GLfloat b);
void color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void getFloatv(GLenum pname, GLfloat* params);

// GL_SPHERE_MAP on S and T: drawElements computes the coordinates from the
// vertex and normal arrays (float, as given to these) and the modelview.
void texGeni(GLenum coord, GLenum pname, GLint param);
void vertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void normalPointer(GLenum type, GLsizei stride, const void* pointer);
void texCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
// Also takes 32-bit indices, which the emulation cannot: drawn as 16-bit
// ones, or from expanded arrays when a mesh has more than 65536 vertices.
void drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);

// `context` (an SDL_GLContext) is being released: what was kept for it goes,
// so that a context made later at the same address starts afresh.
void forgetContext(void* context);

// The CPU halves of the above, for the tests.

// The power of two GLU scales a side to: the nearest one, rounding up from
// three quarters on (768 -> 1024, 640 -> 512).
int gluPowerOfTwo(int size);

struct MipLevel {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> texels; // rows packed, `components` bytes a pixel
};
// The levels gluBuild2DMipmaps defines for a packed unsigned-byte picture,
// with no side above maxSide.
std::vector<MipLevel> gluMipmapChain(const uint8_t* texels, int width, int height, int components, int maxSide);

// GL_SPHERE_MAP's (s, t) for `count` vertices: positions (x, y, z) and
// normals, each `stride` bytes apart (0: packed), under the column-major
// modelview. `normalize` as GL_NORMALIZE.
void sphereMapCoords(const GLfloat* modelview, const GLfloat* positions, size_t positionStride, const GLfloat* normals,
                     size_t normalStride, size_t count, bool normalize, GLfloat* st);

} // namespace glcompat
