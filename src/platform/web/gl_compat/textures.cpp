/*
 * Wraps texture calls for WebGL and keeps, per context, facts about uploaded images that WebGL
 * cannot be queried for. texImage2D maps legacy internal formats to base formats, uploads, and
 * records width, height and format per bound texture and level; proxy uploads are only checked
 * against the size limit. getTexLevelParameteriv answers from those records, genTextures and
 * deleteTextures drop records for their names, and bindTexture replaces name 0 with a default
 * texture owned by the context. Records are keyed by GL_TEXTURE_BINDING_2D, so each call acts on
 * whatever texture is bound at that moment.
 */
#define Q9_GL_COMPAT_IMPLEMENTATION // the calls below reach the real GL
#include "platform/gl.h"
#include "platform/web/gl_compat/context.h"

#include <algorithm>

// Texture bookkeeping: what WebGL takes of texture images and parameters,
// and the sizes and formats it cannot answer queries about.
namespace glcompat {
namespace {

GLuint boundTexture()
{
    GLint name = 0;
    ::glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return static_cast<GLuint>(name);
}

// WebGL 1 takes only the format itself as internal format.
GLenum baseFormat(GLint internalFormat, GLenum format)
{
    switch (internalFormat) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    case 4: return GL_RGBA;
    default: return format;
    }
}

// Reports 8 bits for each channel the base format holds and 0 otherwise, e.g. GL_LUMINANCE_ALPHA
// gives luminance and alpha 8 and red 0; unknown pnames give 0.
GLint componentSize(GLenum format, GLenum pname)
{
    const bool colour = format == GL_RGB || format == GL_RGBA;
    switch (pname) {
    case GL_TEXTURE_RED_SIZE:
    case GL_TEXTURE_GREEN_SIZE:
    case GL_TEXTURE_BLUE_SIZE: return colour ? 8 : 0;
    case GL_TEXTURE_ALPHA_SIZE: return format == GL_RGBA || format == GL_LUMINANCE_ALPHA || format == GL_ALPHA ? 8 : 0;
    case GL_TEXTURE_LUMINANCE_SIZE: return format == GL_LUMINANCE || format == GL_LUMINANCE_ALPHA ? 8 : 0;
    default: return 0;
    }
}

} // namespace

void texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                GLenum format, GLenum type, const void* pixels)
{
    TextureRecords& s = currentContext().textures;
    const GLenum base = baseFormat(internalFormat, format);
    // A proxy upload makes no GL call: it records the facts if the image fits, or zeros if it does
    // not, for getTexLevelParameteriv to report.
    if (target == GL_PROXY_TEXTURE_2D) {
        GLint maxSide = 64;
        ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
        // The limit halves per level, e.g. a maximum of 2048 allows 256 at level 3; levels outside
        // 0 to 30 get limit 0, which also keeps the shift in range.
        const GLint limit = level >= 0 && level < 31 ? maxSide >> level : 0;
        const bool fits = width >= 0 && height >= 0 && width <= limit && height <= limit && border == 0;
        s.proxy = fits ? ImageFacts{width, height, static_cast<GLint>(base)} : ImageFacts{};
        return;
    }
    ::glTexImage2D(target, level, static_cast<GLint>(base), width, height, border, format, type, pixels);
    // Only GL_TEXTURE_2D levels are recorded, under the bound name; the vector grows to hold the
    // level, and any skipped levels keep default facts.
    if (target == GL_TEXTURE_2D && level >= 0 && level < 31) {
        std::vector<ImageFacts>& levels = s.images[boundTexture()];
        levels.resize(std::max(levels.size(), static_cast<size_t>(level) + 1));
        levels[static_cast<size_t>(level)] = ImageFacts{width, height, static_cast<GLint>(base)};
    }
}

void getTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params)
{
    const TextureRecords& s = currentContext().textures;
    ImageFacts facts;
    // Only level 0 of the proxy is answered; other levels read as default facts.
    if (target == GL_PROXY_TEXTURE_2D) {
        if (level == 0)
            facts = s.proxy;
    } else {
        const auto found = s.images.find(boundTexture());
        if (found != s.images.end() && level >= 0 && static_cast<size_t>(level) < found->second.size())
            facts = found->second[static_cast<size_t>(level)];
    }
    // A zero internal format marks a level that was never recorded.
    const bool hasLevel = facts.internalFormat != 0;
    switch (pname) {
    case GL_TEXTURE_WIDTH: *params = facts.width; break;
    case GL_TEXTURE_HEIGHT: *params = facts.height; break;
    case GL_TEXTURE_INTERNAL_FORMAT: *params = hasLevel ? facts.internalFormat : 1; break; // GL's default is 1
    default: *params = hasLevel ? componentSize(static_cast<GLenum>(facts.internalFormat), pname) : 0; break;
    }
}

void texParameteri(GLenum target, GLenum pname, GLint param)
{
    // GL_CLAMP becomes GL_CLAMP_TO_EDGE for wrap modes; other values pass through unchanged.
    const bool wrap = pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T;
    ::glTexParameteri(target, pname, wrap && param == GL_CLAMP ? GL_CLAMP_TO_EDGE : param);
}

void texParameterf(GLenum target, GLenum pname, GLfloat param)
{
    const bool wrap = pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T;
    // The enum arrives as a float, so it is compared as an integer and set through
    // glTexParameteri.
    if (wrap && static_cast<GLint>(param) == GL_CLAMP)
        ::glTexParameteri(target, pname, GL_CLAMP_TO_EDGE);
    else
        ::glTexParameterf(target, pname, param);
}

void texEnvf(GLenum target, GLenum pname, GLfloat param)
{
    // Only the scale parameters are real numbers; other pnames carry enum values, so they go
    // through as integers.
    if (pname == GL_RGB_SCALE || pname == GL_ALPHA_SCALE)
        ::glTexEnvf(target, pname, param);
    else
        ::glTexEnvi(target, pname, static_cast<GLint>(param));
}

void bindTexture(GLenum target, GLuint texture)
{
    // Binding 0 to GL_TEXTURE_2D binds a per-context default texture instead. It is made on first
    // use and made again once it is no longer a texture.
    if (target == GL_TEXTURE_2D && texture == 0) {
        TextureRecords& s = currentContext().textures;
        if (s.defaultTexture == 0 || !::glIsTexture(s.defaultTexture))
            genTextures(1, &s.defaultTexture);
        texture = s.defaultTexture;
    }
    ::glBindTexture(target, texture);
}

void genTextures(GLsizei n, GLuint* textures)
{
    ::glGenTextures(n, textures);
    // Names handed back may be reused after a deletion, so any old records under them are dropped.
    for (GLsizei i = 0; i < n; ++i)
        currentContext().textures.images.erase(textures[i]);
}

void deleteTextures(GLsizei n, const GLuint* textures)
{
    for (GLsizei i = 0; i < n; ++i)
        currentContext().textures.images.erase(textures[i]);
    ::glDeleteTextures(n, textures);
}

void copyTexSubImage2D(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x, GLint y, GLsizei width,
                       GLsizei height)
{
    TextureRecords& s = currentContext().textures;
    // Only level 0 of a GL_TEXTURE_2D recorded as GL_RGBA is checked.
    const auto found = target == GL_TEXTURE_2D && level == 0 ? s.images.find(boundTexture()) : s.images.end();
    if (found != s.images.end() && !found->second.empty() && found->second[0].internalFormat == GL_RGBA) {
        GLint alphaBits = 0;
        ::glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
        // With no alpha bits in the framebuffer, level 0 is re-specified as black GL_RGB of the
        // same size before the copy, so the texture holds no channel the framebuffer lacks. This
        // records GL_RGB, so later copies skip this step, and texels outside the copied rectangle
        // become black.
        if (alphaBits == 0) {
            const ImageFacts facts = found->second[0];
            const std::vector<uint8_t> black(static_cast<size_t>(facts.width) * facts.height * 3, 0);
            // The black rows are width * 3 bytes with no padding, so they are uploaded at
            // alignment 1.
            GLint alignment = 4;
            ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            texImage2D(GL_TEXTURE_2D, 0, GL_RGB, facts.width, facts.height, 0, GL_RGB, GL_UNSIGNED_BYTE, black.data());
            ::glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        }
    }
    ::glCopyTexSubImage2D(target, level, xOffset, yOffset, x, y, width, height);
}

} // namespace glcompat
