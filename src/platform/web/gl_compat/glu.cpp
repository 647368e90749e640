/*
 * Provides camera matrices and mipmap building the way GLU does, for the web GL layer.
 * build2DMipmaps checks its arguments and strips GL_UNPACK_ALIGNMENT padding from the caller's
 * rows. It then hands the rows to gluMipmapChain, which picks power-of-two sizes under the texture
 * size limit, makes level 0 by copying, halving or box-scaling, and halves down to 1 x 1. Each
 * level is uploaded through the layer's texImage2D at unpack alignment 1, and the caller's
 * alignment is restored afterwards. lookAt and perspective multiply onto the current matrix, so
 * the caller chooses the matrix mode.
 */
#define Q9_GL_COMPAT_IMPLEMENTATION // the calls below reach the real GL
#include "platform/gl.h"
#include "platform/web/gl_compat.h"

#include <algorithm>
#include <cmath>

// GLU's supplies: the camera helpers and gluBuild2DMipmaps' scaling and
// halving, computed as GLU computes them.
namespace glcompat {
namespace {

// Bytes per texel for the unsigned-byte formats the mipmap path accepts; 0 marks any other format,
// which build2DMipmaps reports as GLU_INVALID_ENUM.
int bytesPerPixel(GLenum format)
{
    switch (format) {
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_LUMINANCE:
    case GL_ALPHA: return 1;
    default: return 0;
    }
}

// GLU's halving of a power-of-two level: 2 x 2 averages, rounded; a side
// of 1 averages pairs along the other, truncated.
MipLevel halveLikeGlu(const MipLevel& in, int components)
{
    MipLevel out;
    // Each side halves but never drops below 1, so a 4 x 1 level becomes 2 x 1.
    out.width = std::max(in.width / 2, 1);
    out.height = std::max(in.height / 2, 1);
    out.texels.resize(static_cast<size_t>(out.width) * out.height * components);
    const size_t row = static_cast<size_t>(in.width) * components;
    uint8_t* d = out.texels.data();
    // When one side is already 1 the level is a line: step is the distance between neighbours
    // along the other side, one texel when height is 1 and a whole row when width is 1, and each
    // output averages one pair with truncation, e.g. 10 and 11 give 10.
    if (in.width == 1 || in.height == 1) {
        const size_t step = in.height == 1 ? static_cast<size_t>(components) : row;
        const int pairs = std::max(out.width, out.height);
        for (int i = 0; i < pairs; ++i) {
            const uint8_t* s = in.texels.data() + 2 * static_cast<size_t>(i) * step;
            for (int k = 0; k < components; ++k)
                *d++ = static_cast<uint8_t>((s[k] + s[k + step]) / 2);
        }
        return out;
    }
    // Otherwise each output texel averages a 2 x 2 block, moving two rows and two texels per step;
    // the +2 rounds to nearest, e.g. 10, 11, 12 and 13 give (46 + 2) / 4 = 12.
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* s = in.texels.data() + 2 * static_cast<size_t>(y) * row;
        for (int x = 0; x < out.width; ++x, s += 2 * components)
            for (int k = 0; k < components; ++k)
                *d++ = static_cast<uint8_t>((s[k] + s[k + components] + s[k + row] + s[k + row + components] + 2) / 4);
    }
    return out;
}

// One output pixel of GLU's box-filter scaling: the input area from
// (lowX, lowY) to (highX, highY), each an integer part and a fraction, in
// GLU's float arithmetic and order of sums.
struct BoxEdge {
    int low = 0;
    // Part of texel low before the box starts, so that texel weighs 1 - lowFraction.
    float lowFraction = 0.0f;
    int high = 0;
    // Part of texel high the box covers, which is that texel's weight; it may be exactly 1, since
    // advance only carries values above 1.
    float highFraction = 0.0f;
};

// Sums each component of the texels under one box, weighted by how much of each texel the box
// covers; the caller divides by the box area. The four branches handle a box spanning several rows
// and columns, several rows in one column, several columns in one row, or a single texel.
void boxTotals(const uint8_t* in, size_t row, int components, BoxEdge x, BoxEdge y, float* totals)
{
    auto at = [&](int px, int py, int k) {
        return static_cast<float>(in[py * row + static_cast<size_t>(px) * components + k]);
    };
    for (int k = 0; k < components; ++k)
        totals[k] = 0.0f;
    if (y.high > y.low && x.high > x.low) {
        float yPercent = 1 - y.lowFraction;
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.low, y.low, k) * (yPercent * (1 - x.lowFraction));
        for (int l = x.low + 1; l < x.high; ++l)
            for (int k = 0; k < components; ++k)
                totals[k] += at(l, y.low, k) * yPercent;
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.high, y.low, k) * (yPercent * x.highFraction);
        yPercent = y.highFraction;
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.low, y.high, k) * (yPercent * (1 - x.lowFraction));
        for (int l = x.low + 1; l < x.high; ++l)
            for (int k = 0; k < components; ++k)
                totals[k] += at(l, y.high, k) * yPercent;
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.high, y.high, k) * (yPercent * x.highFraction);
        // Left and right edge texels of the middle rows, weighted by their x fractions only.
        for (int m = y.low + 1; m < y.high; ++m)
            for (int k = 0; k < components; ++k)
                totals[k] += at(x.low, m, k) * (1 - x.lowFraction) + at(x.high, m, k) * x.highFraction;
    } else if (y.high > y.low) {
        const float xPercent = x.highFraction - x.lowFraction;
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.low, y.low, k) * ((1 - y.lowFraction) * xPercent);
        for (int m = y.low + 1; m < y.high; ++m)
            for (int k = 0; k < components; ++k)
                totals[k] += at(x.low, m, k) * xPercent;
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.low, y.high, k) * (xPercent * y.highFraction);
    } else if (x.high > x.low) {
        const float yPercent = y.highFraction - y.lowFraction;
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.low, y.low, k) * ((1 - x.lowFraction) * yPercent);
        for (int l = x.low + 1; l < x.high; ++l)
            for (int k = 0; k < components; ++k)
                totals[k] += at(l, y.low, k) * yPercent;
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.high, y.low, k) * (yPercent * x.highFraction);
    } else {
        // Box inside one texel: the weight is the box's own area, e.g. 0.75 x 0.75 = 0.5625.
        const float percent = (y.highFraction - y.lowFraction) * (x.highFraction - x.lowFraction);
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.low, y.low, k) * percent;
    }
    // Interior texels count in full; this loop runs only when the box spans at least three texels
    // each way.
    for (int m = y.low + 1; m < y.high; ++m)
        for (int l = x.low + 1; l < x.high; ++l)
            for (int k = 0; k < components; ++k)
                totals[k] += at(l, m, k);
}

// Moves a box on by one output texel: its start becomes the old end, and its end moves by the
// scale factor, carrying a fraction above 1. With factor 1.5, {0, 0, 1, 0.5} becomes {1, 0.5, 2,
// 1.0}, then {2, 1.0, 4, 0.5}, whose texel 2 weighs 1 - 1.0 = 0.
void advance(BoxEdge& e, int whole, float fraction)
{
    e.low = e.high;
    e.lowFraction = e.highFraction;
    e.high += whole;
    e.highFraction += fraction;
    if (e.highFraction > 1) {
        e.highFraction -= 1.0f;
        e.high++;
    }
}

// GLU's box-filter scaling of unsigned bytes to another size. The input is
// read with a zero row after it: GLU's last box may touch one texel past the
// end with a weight of (nearly) nothing.
MipLevel scaleLikeGlu(const uint8_t* texels, int width, int height, int components, int newWidth, int newHeight)
{
    const size_t row = static_cast<size_t>(width) * components;
    std::vector<uint8_t> padded(texels, texels + row * height);
    // The copy gets a zero row and one zero texel past the end. A box whose x end reaches width on
    // the last row therefore reads zeros inside the vector.
    padded.resize(row * (height + 1) + components, 0);
    MipLevel out;
    out.width = newWidth;
    out.height = newHeight;
    out.texels.resize(static_cast<size_t>(newWidth) * newHeight * components);
    // Scale factors in input texels per output texel, e.g. 3 x 3 to 4 x 4 gives 0.75 each way and
    // an area of 0.5625.
    const float convY = static_cast<float>(height) / newHeight;
    const float convX = static_cast<float>(width) / newWidth;
    const int convYWhole = static_cast<int>(std::floor(convY));
    const int convXWhole = static_cast<int>(std::floor(convX));
    const float convYFraction = convY - convYWhole;
    const float convXFraction = convX - convXWhole;
    const float area = convX * convY;
    BoxEdge y{0, 0.0f, convYWhole, convYFraction};
    float totals[4];
    for (int i = 0; i < newHeight; ++i) {
        // Clamped once per output row, so a box's bottom edge never passes the last input row.
        if (y.high >= height)
            y.high = height - 1;
        BoxEdge x{0, 0.0f, convXWhole, convXFraction};
        for (int j = 0; j < newWidth; ++j) {
            boxTotals(padded.data(), row, components, x, y, totals);
            uint8_t* o = out.texels.data() + (static_cast<size_t>(i) * newWidth + j) * components;
            for (int k = 0; k < components; ++k)
                o[k] = static_cast<uint8_t>(totals[k] / area);
            advance(x, convXWhole, convXFraction);
        }
        advance(y, convYWhole, convYFraction);
    }
    return out;
}

// Rows of the caller's picture as GL_UNPACK_ALIGNMENT lays them out, packed.
std::vector<uint8_t> packedRows(const uint8_t* data, int width, int height, int components)
{
    // GL's default of 4 is kept if the query writes nothing.
    GLint alignment = 4;
    ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    const size_t row = static_cast<size_t>(width) * components;
    // A non-positive alignment counts as 1; stride rounds each row up to the alignment, e.g. width
    // 3 RGB gives row 9 and stride 12 at alignment 4.
    const size_t a = alignment > 0 ? static_cast<size_t>(alignment) : 1;
    const size_t stride = (row + a - 1) / a * a;
    std::vector<uint8_t> packed(row * height);
    for (int y = 0; y < height; ++y)
        std::copy_n(data + y * stride, row, packed.data() + y * row);
    return packed;
}

} // namespace

// Builds the view matrix in float: forward points from eye to centre, and side is forward x up. up
// is then recomputed as side x forward, so the axes stay perpendicular even when the given up is
// not. The rotation is multiplied first and the translation by -eye after it, so vertices are
// moved to the eye before they are rotated.
void lookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
            GLdouble upX, GLdouble upY, GLdouble upZ)
{
    // In float, as GLU computes it.
    auto normalise = [](float* v) {
        const float r = static_cast<float>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
        // A zero-length vector is left as it is instead of being divided by zero.
        if (r == 0.0f)
            return;
        v[0] /= r;
        v[1] /= r;
        v[2] /= r;
    };
    auto cross = [](const float* a, const float* b, float* out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    float forward[3] = {static_cast<float>(centerX - eyeX), static_cast<float>(centerY - eyeY),
                        static_cast<float>(centerZ - eyeZ)};
    float up[3] = {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    float side[3];
    normalise(forward);
    cross(forward, up, side);
    normalise(side);
    cross(side, forward, up);
    // The array is column-major, so side, up and -forward form the first three rows.
    const GLfloat m[16] = {side[0], up[0], -forward[0], 0, side[1], up[1], -forward[1], 0,
                           side[2], up[2], -forward[2], 0, 0,       0,     0,           1};
    ::glMultMatrixf(m);
    ::glTranslated(-eyeX, -eyeY, -eyeZ);
}

// Uses half the vertical angle in radians, e.g. fovy 90 gives 45 degrees and cotangent 1, so x is
// scaled by 1 / aspect. In the column-major array, the -1 at index 11 puts -z into w.
void perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    const double radians = fovy / 2 * 3.14159265358979323846 / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    if (deltaZ == 0 || sine == 0 || aspect == 0)
        return; // GLU leaves the matrix alone
    const double cotangent = std::cos(radians) / sine;
    const GLdouble m[16] = {
        cotangent / aspect,         0, 0, 0, 0, cotangent, 0, 0, 0, 0, -(zFar + zNear) / deltaZ, -1, 0, 0,
        -2 * zNear * zFar / deltaZ, 0};
    ::glMultMatrixd(m);
}

// Rounds a size to a power of two by shifting until only its top one or two bits remain. A lone 1
// gives the power below; binary 11 gives the power above. So 40 gives 32, 48 gives 64, 3 gives 4
// and 5 gives 4, and non-positive sizes give -1.
int gluPowerOfTwo(int size)
{
    if (size <= 0)
        return -1;
    int power = 1;
    for (auto v = static_cast<unsigned>(size);; v >>= 1, power *= 2) {
        if (v == 1)
            return power;
        if (v == 3)
            return power * 4;
    }
}

// Returns no levels for null texels, a side below 1, or a component count outside 1 to 4.
std::vector<MipLevel> gluMipmapChain(const uint8_t* texels, int width, int height, int components, int maxSide)
{
    std::vector<MipLevel> chain;
    if (!texels || width < 1 || height < 1 || components < 1 || components > 4)
        return chain;
    int w = gluPowerOfTwo(width);
    int h = gluPowerOfTwo(height);
    // Both sides halve together until each fits maxSide, keeping their ratio; e.g. 64 x 64 with
    // maxSide 32 becomes 32 x 32.
    while ((w > maxSide || h > maxSide) && (w > 1 || h > 1)) {
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    // Level 0 is an exact copy, a single halving when the input is exactly twice the target each
    // way (as in 64 to 32), or a box scaling for any other size.
    if (w == width && h == height) {
        MipLevel first;
        first.width = w;
        first.height = h;
        first.texels.assign(texels, texels + static_cast<size_t>(w) * h * components);
        chain.push_back(std::move(first));
    } else if (width == 2 * w && height == 2 * h) {
        MipLevel whole;
        whole.width = width;
        whole.height = height;
        whole.texels.assign(texels, texels + static_cast<size_t>(width) * height * components);
        chain.push_back(halveLikeGlu(whole, components));
    } else {
        chain.push_back(scaleLikeGlu(texels, width, height, components, w, h));
    }
    // Each further level halves the one before until both sides are 1, e.g. 32 x 8 yields 16 x 4,
    // 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
    while (chain.back().width > 1 || chain.back().height > 1)
        chain.push_back(halveLikeGlu(chain.back(), components));
    return chain;
}

// Sides are checked before type and format, so a zero width with a bad type reports
// GLU_INVALID_VALUE; 0 means success.
GLint build2DMipmaps(GLenum target, GLint components, GLsizei width, GLsizei height, GLenum format, GLenum type,
                     const void* data)
{
    const int bytes = bytesPerPixel(format);
    if (width < 1 || height < 1)
        return GLU_INVALID_VALUE;
    if (type != GL_UNSIGNED_BYTE || bytes == 0 || !data)
        return GLU_INVALID_ENUM;
    // 64 stays if the query writes nothing, and a limit below 1 is treated as 1.
    GLint maxSide = 64;
    ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    const std::vector<uint8_t> packed = packedRows(static_cast<const uint8_t*>(data), width, height, bytes);
    const std::vector<MipLevel> chain = gluMipmapChain(packed.data(), width, height, bytes, std::max(maxSide, 1));
    // Levels are tightly packed, so they are uploaded at alignment 1.
    GLint alignment = 4;
    ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // components goes through as the internal format; texImage2D maps 1 to 4 to base formats and
    // records each level's size.
    for (size_t level = 0; level < chain.size(); ++level)
        texImage2D(target, static_cast<GLint>(level), components, chain[level].width, chain[level].height, 0, format,
                   type, chain[level].texels.data());
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return 0;
}

} // namespace glcompat
