#include "gfx/texture.h"

#include "gfx/slope_texels.h"
#include "platform/image_decoder.h"

#include <cstdio>
#include <vector>

namespace GLWrapper {

Texture::Texture(const char* path, Content content)
{
    loaded = true; // set before decoding, so it stays true after a failure
    textureId = 0;

    // The decoder's rows are the texels GL takes: no copy before the upload.
    const platform::DecodedImage image = platform::decodeImage(path);
    width = image.width;
    height = image.height;
    int bytesPerPixel = image.bitsPerPixel / 8;
    const uint8_t* texels = bytesPerPixel == 3 || bytesPerPixel == 4 ? image.topRow : nullptr;
    std::vector<uint8_t> slopePicture;
    std::vector<SlopeLevel> slopes;
    if (content == Content::slopes && texels) {
        slopes = slopeMipmaps(texels, width, height, bytesPerPixel);
        // Other sides go through GLU's scaling like any picture.
        if (slopes.empty())
            slopePicture = slopeTexels(texels, width, height, bytesPerPixel);
        texels = slopePicture.empty() ? nullptr : slopePicture.data();
        bytesPerPixel = 4;
    }
    if (!texels && slopes.empty())
        std::fprintf(stderr, "warning: picture %s not loaded (%s); drawing it untextured\n", path ? path : "(null)",
                     image.error.empty() ? "no pixels" : image.error.c_str());

    glGenTextures(1, &textureId);
    glBindTexture(GL_TEXTURE_2D, textureId);
    if (texels) {
        // Packed rows are width x 3 bytes, not padded to GL's default of 4.
        GLint previousAlignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluBuild2DMipmaps(GL_TEXTURE_2D, bytesPerPixel, width, height, bytesPerPixel == 3 ? GL_RGB : GL_RGBA,
                          GL_UNSIGNED_BYTE, texels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    }
    for (size_t level = 0; level < slopes.size(); ++level)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA, slopes[level].width, slopes[level].height, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, slopes[level].rgba.data());
    // Without an image the texture stays incomplete, which GL draws as untextured.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
}

void Texture::setClamp()
{
    glBindTexture(GL_TEXTURE_2D, textureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
}

void Texture::setRepeat()
{
    glBindTexture(GL_TEXTURE_2D, textureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void Texture::enable()
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureId);
}

void Texture::disable() { glDisable(GL_TEXTURE_2D); }

} // namespace GLWrapper
