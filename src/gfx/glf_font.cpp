/*
 * Loads .glf bitmap fonts and draws text as textured quads with immediate-mode OpenGL. loadGlfFont
 * reads at most maxFontBytes of the file and lets parseGlf check the header and copy the glyph
 * records. It then uploads the texels into the caller's texture name, and replaces the font only
 * after all of that succeeded. beginText stores a font in the file-wide currentFont and binds its
 * texture, drawText draws from that font, and endText clears it, so text is drawn between those
 * two calls.
 */
#include "gfx/glf_font.h"

#include "gfx/little_endian.h"
#include "platform/gl.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Process-wide, like GL's own state: one thread draws text.
GlfFont* currentFont = nullptr;

// The header is five int32 fields plus 4 reserved bytes; a glyph record is six floats.
constexpr size_t headerBytes = 24;
constexpr size_t glyphBytes = 24;

using FilePtr = std::unique_ptr<FILE, decltype(&std::fclose)>;

// The largest file a font within the caps can need; anything after it is ignored anyway.
constexpr size_t maxFontBytes = headerBytes + static_cast<size_t>(glfMaxGlyphs) * glyphBytes +
                                static_cast<size_t>(glfMaxTextureSide) * glfMaxTextureSide * 2;

// Up to `limit` bytes of the file; false when it cannot be opened or read.
bool readFileStart(const char* path, size_t limit, std::vector<uint8_t>& bytes)
{
    // The deleter closes the file on every return path.
    FilePtr file(std::fopen(path, "rb"), &std::fclose);
    if (!file)
        return false;
    uint8_t chunk[65536];
    // Stops at `limit` or at end of file; a short file just yields fewer bytes, which parseGlf
    // then rejects.
    while (bytes.size() < limit) {
        const size_t got = std::fread(chunk, 1, std::min(sizeof chunk, limit - bytes.size()), file.get());
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // A zero fread can mean end of file or an error; only an error fails the read.
    return std::ferror(file.get()) == 0;
}

} // namespace

bool parseGlf(const uint8_t* data, size_t size, GlfFont& font, const uint8_t*& texels)
{
    if (!data || size < headerBytes)
        return false;
    GlfFont loaded;
    // The file's own texture name is ignored, so the caller's name is carried through.
    loaded.textureId = font.textureId;
    loaded.textureWidth = readLittleI32(data + 4);
    loaded.textureHeight = readLittleI32(data + 8);
    loaded.firstChar = readLittleI32(data + 12);
    loaded.lastChar = readLittleI32(data + 16);

    // Sizes are checked before anything is allocated from them.
    if (loaded.textureWidth <= 0 || loaded.textureWidth > glfMaxTextureSide || loaded.textureHeight <= 0 ||
        loaded.textureHeight > glfMaxTextureSide)
        return false;
    // Computed in 64 bits so the difference of two int32 values cannot overflow. For example,
    // firstChar 32 and lastChar 126 give 95 glyphs, and lastChar below firstChar gives a count
    // under 1, which is rejected.
    const int64_t glyphCount = static_cast<int64_t>(loaded.lastChar) - loaded.firstChar + 1;
    if (glyphCount < 1 || glyphCount > glfMaxGlyphs)
        return false;
    const size_t recordBytes = static_cast<size_t>(glyphCount) * glyphBytes;
    const size_t texelBytes = static_cast<size_t>(loaded.textureWidth) * loaded.textureHeight * 2;
    // Subtracts instead of adding, so no sum can overflow; size >= headerBytes was already
    // checked. For example, 95 glyphs need 2280 record bytes, and a 256 x 256 texture needs 131072
    // texel bytes after them.
    if (size - headerBytes < recordBytes || size - headerBytes - recordBytes < texelBytes)
        return false;

    loaded.glyphs.resize(static_cast<size_t>(glyphCount));
    const uint8_t* r = data + headerBytes;
    for (GlfGlyph& g : loaded.glyphs) {
        g = {readLittleF32(r),      readLittleF32(r + 4),  readLittleF32(r + 8),
             readLittleF32(r + 12), readLittleF32(r + 16), readLittleF32(r + 20)};
        r += glyphBytes;
    }
    // Points into `data`, so it is valid only while the caller keeps that buffer.
    texels = r;
    font = std::move(loaded);
    return true;
}

int loadGlfFont(GlfFont* font, const char* path, int textureName)
{
    if (!font || !path)
        return 0;
    std::vector<uint8_t> bytes;
    if (!readFileStart(path, maxFontBytes, bytes))
        return 0;
    // Parsed into a local, so `*font` stays untouched when anything fails.
    GlfFont loaded;
    loaded.textureId = textureName;
    const uint8_t* texels = nullptr;
    if (!parseGlf(bytes.data(), bytes.size(), loaded, texels))
        return 0;

    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureName));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Rows are width x 2 bytes: odd widths are not 4-byte aligned.
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Internal format 2 means two components, luminance and alpha, matching the two bytes per
    // texel.
    glTexImage2D(GL_TEXTURE_2D, 0, 2, loaded.textureWidth, loaded.textureHeight, 0, GL_LUMINANCE_ALPHA,
                 GL_UNSIGNED_BYTE, texels);
    // Puts the caller's unpack alignment back so later uploads elsewhere behave as before.
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);

    *font = std::move(loaded);
    return 1;
}

void beginText(GlfFont* font)
{
    if (!font) {
        currentFont = nullptr;
        return;
    }
    // A font with no glyphs leaves no current font, so drawText does nothing, though its texture
    // is still bound.
    currentFont = font->glyphs.empty() ? nullptr : font;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(font->textureId));
}

void endText() { currentFont = nullptr; }

void drawText(const char* text, float x, float y, float z)
{
    const GlfFont* font = currentFont;
    if (!font)
        return;
    glBegin(GL_QUADS);
    for (const char* p = text ? text : ""; *p; ++p) {
        // The cast through unsigned char makes bytes 128 to 255 positive codes instead of negative
        // ones.
        const int64_t index = static_cast<int64_t>(static_cast<unsigned char>(*p)) - font->firstChar;
        if (index < 0 || index >= static_cast<int64_t>(font->glyphs.size()))
            continue;
        const GlfGlyph& g = font->glyphs[static_cast<size_t>(index)];
        // The quad runs from the pen at its top left, down by height and right by width, in the
        // order top left, bottom left, bottom right, top right.
        const float bottom = y - g.height;
        const float right = x + g.width;
        glTexCoord2f(g.s0, g.t0);
        glVertex3f(x, y, z);
        glTexCoord2f(g.s0, g.t1);
        glVertex3f(x, bottom, z);
        glTexCoord2f(g.s1, g.t1);
        glVertex3f(right, bottom, z);
        glTexCoord2f(g.s1, g.t0);
        glVertex3f(right, y, z);
        // The pen advances by the glyph's width; skipped codes do not move it.
        x = right;
    }
    glEnd();
}
