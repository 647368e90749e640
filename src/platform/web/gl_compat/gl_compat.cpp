/*
 * Supplies GLU's camera and mipmap helpers along with the texture and fixed-function calls. What
 * the emulation does not track is kept in one State reached through state(), a single static
 * shared by every caller whatever GL context is current. texImage2D records each level's size and
 * base format under the bound texture name, so getTexLevelParameteriv and copyTexSubImage2D can
 * answer from it; genTextures and deleteTextures clear a name's record. build2DMipmaps repacks the
 * caller's rows, has gluMipmapChain scale or halve them to a power-of-two first level and halve
 * down to 1 x 1, then uploads every level through texImage2D. The pointer setters record arrays
 * that drawElements reads on the CPU to widen indices and generate sphere-map coordinates.
 */
#define Q9_GL_COMPAT_IMPLEMENTATION // the calls below reach the real GL
#include "platform/gl.h"
#include "platform/web/gl_compat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace glcompat {
namespace {

// One texture level as uploaded: its size and the base format WebGL was given.
struct ImageFacts {
    GLsizei width = 0;
    GLsizei height = 0;
    GLint internalFormat = 0; // 0: no image
};

// One pushAttrib entry; saved is false when the push did not include GL_SCISSOR_BIT.
struct ScissorAttrib {
    bool saved = false;
    GLboolean enabled = GL_FALSE;
    std::array<GLint, 4> box{};
};

// A client array as last given to a pointer setter. A size of 0 means it was never set.
struct ArrayPointer {
    GLint size = 0;
    GLenum type = GL_FLOAT;
    GLsizei stride = 0;
    const void* pointer = nullptr;
};

// What the browser's GL keeps no record of, for the show's one context.
struct State {
    std::unordered_map<GLuint, std::vector<ImageFacts>> images; // by texture name, then level
    // What the last GL_PROXY_TEXTURE_2D upload would have made, or all zero when it did not fit.
    ImageFacts proxy;
    GLuint defaultTexture = 0; // holds what GL keeps in texture 0
    // Switches and modes the emulation never sees: enable, disable and texGeni write them, and
    // drawElements reads them.
    bool genS = false, genT = false, normalize = false;
    GLint modeS = GL_EYE_LINEAR, modeT = GL_EYE_LINEAR;
    // One entry for each pushAttrib not yet popped.
    std::vector<ScissorAttrib> attribStack;
    // Starts as white with alpha 1, GL's initial colour.
    std::array<GLfloat, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    ArrayPointer vertices, normals, texCoords;
    // Scratch reused from draw to draw.
    std::vector<GLuint> indices;
    std::vector<GLushort> shortIndices;
    // Sphere-map (s, t) pairs, two floats for each vertex up to the highest index drawn.
    std::vector<GLfloat> generated;
    // The expanded vertex, normal and texture-coordinate arrays, in that order.
    std::vector<GLfloat> expanded[3];
};

State& state()
{
    // Made on the first call and never split by GL context.
    static State s;
    return s;
}

// After bindTexture with name 0, this reports the texture bindTexture made for it, not 0.
GLuint boundTexture()
{
    GLint name = 0;
    ::glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return static_cast<GLuint>(name);
}

// WebGL 1 takes only the format itself as internal format.
GLenum baseFormat(GLint internalFormat, GLenum format)
{
    // Counts 1 to 4 become their base formats, so 3 gives GL_RGB. Any other value, such as
    // GL_RGBA8 or a base format itself, is replaced by format.
    switch (internalFormat) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    case 4: return GL_RGBA;
    default: return format;
    }
}

// Bytes per pixel for unsigned-byte data. A 0 marks a format that build2DMipmaps refuses.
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

GLint componentSize(GLenum format, GLenum pname)
{
    // A component present in the format reports 8 bits and an absent one 0. For example,
    // GL_LUMINANCE_ALPHA gives luminance 8, alpha 8 and red 0.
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

// GLU's halving of a power-of-two level: 2 x 2 averages, rounded; a side
// of 1 averages pairs along the other, truncated.
MipLevel halveLikeGlu(const MipLevel& in, int components)
{
    MipLevel out;
    // Each side halves but never drops below 1, so 8 x 1 becomes 4 x 1.
    out.width = std::max(in.width / 2, 1);
    out.height = std::max(in.height / 2, 1);
    out.texels.resize(static_cast<size_t>(out.width) * out.height * components);
    const size_t row = static_cast<size_t>(in.width) * components;
    uint8_t* d = out.texels.data();
    // A level one texel wide or high averages neighbouring pairs along its long side. step is one
    // pixel along a row, or one row down a column.
    if (in.width == 1 || in.height == 1) {
        const size_t step = in.height == 1 ? static_cast<size_t>(components) : row;
        const int pairs = std::max(out.width, out.height);
        // Output i averages inputs 2i and 2i + 1 with truncation, so 3 and 4 give 3.
        for (int i = 0; i < pairs; ++i) {
            const uint8_t* s = in.texels.data() + 2 * static_cast<size_t>(i) * step;
            for (int k = 0; k < components; ++k)
                *d++ = static_cast<uint8_t>((s[k] + s[k + step]) / 2);
        }
        return out;
    }
    // Each output texel is the 2 x 2 block at (2x, 2y). Adding 2 before dividing by 4 rounds to
    // nearest, so 1, 2, 2 and 2 give 9 / 4 = 2.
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
    // low and high are the first and last texels the box touches; the fractions say where within
    // them the box starts and ends.
    int low = 0;
    float lowFraction = 0.0f;
    int high = 0;
    float highFraction = 0.0f;
};

// Sums the texels under one box: edge texels weighted by the share of them inside the box,
// interior texels by 1. The branches cover boxes spanning several rows and columns, a single
// column, a single row, or a single texel.
void boxTotals(const uint8_t* in, size_t row, int components, BoxEdge x, BoxEdge y, float* totals)
{
    // Component k of texel (px, py), in rows of `row` bytes.
    auto at = [&](int px, int py, int k) {
        return static_cast<float>(in[py * row + static_cast<size_t>(px) * components + k]);
    };
    for (int k = 0; k < components; ++k)
        totals[k] = 0.0f;
    // Several rows and columns: the top row, then the bottom row, then the left and right ends of
    // the middle rows. The interior is added after every branch.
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
        for (int m = y.low + 1; m < y.high; ++m)
            for (int k = 0; k < components; ++k)
                totals[k] += at(x.low, m, k) * (1 - x.lowFraction) + at(x.high, m, k) * x.highFraction;
    } else if (y.high > y.low) {
        // A single column: the horizontal weight is the width of the box within that column.
        const float xPercent = x.highFraction - x.lowFraction;
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.low, y.low, k) * ((1 - y.lowFraction) * xPercent);
        for (int m = y.low + 1; m < y.high; ++m)
            for (int k = 0; k < components; ++k)
                totals[k] += at(x.low, m, k) * xPercent;
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.low, y.high, k) * (xPercent * y.highFraction);
    } else if (x.high > x.low) {
        // A single row: the vertical weight is the height of the box within that row.
        const float yPercent = y.highFraction - y.lowFraction;
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.low, y.low, k) * ((1 - x.lowFraction) * yPercent);
        for (int l = x.low + 1; l < x.high; ++l)
            for (int k = 0; k < components; ++k)
                totals[k] += at(l, y.low, k) * yPercent;
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.high, y.low, k) * (yPercent * x.highFraction);
    } else {
        // A box inside one texel is weighted by its area there.
        const float percent = (y.highFraction - y.lowFraction) * (x.highFraction - x.lowFraction);
        for (int k = 0; k < components; ++k)
            totals[k] += at(x.low, y.low, k) * percent;
    }
    // Fully covered texels count with weight 1. This loop is empty unless the box spans at least
    // three rows and three columns.
    for (int m = y.low + 1; m < y.high; ++m)
        for (int l = x.low + 1; l < x.high; ++l)
            for (int k = 0; k < components; ++k)
                totals[k] += at(l, m, k);
}

// Moves an edge on by one output texel: the old high edge becomes the low one, and the high edge
// steps by a whole part plus a fraction. Only a fraction above 1 carries, so a step of 1.25 from
// (3, 0.75) gives (4, 1.0), not (5, 0.0).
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
    // The padding is one zero row plus one zero pixel beyond it.
    std::vector<uint8_t> padded(texels, texels + row * height);
    padded.resize(row * (height + 1) + components, 0);
    MipLevel out;
    out.width = newWidth;
    out.height = newHeight;
    out.texels.resize(static_cast<size_t>(newWidth) * newHeight * components);
    // Input texels for each output texel along each axis; 640 scaled to 512 gives 1.25.
    const float convY = static_cast<float>(height) / newHeight;
    const float convX = static_cast<float>(width) / newWidth;
    const int convYWhole = static_cast<int>(std::floor(convY));
    const int convXWhole = static_cast<int>(std::floor(convX));
    const float convYFraction = convY - convYWhole;
    const float convXFraction = convX - convXWhole;
    // The area of a box, which divides the weighted totals back into an average.
    const float area = convX * convY;
    // The first box ends at (convYWhole, convYFraction), so a step of 1.25 gives high 1 with
    // fraction 0.25.
    BoxEdge y{0, 0.0f, convYWhole, convYFraction};
    float totals[4];
    for (int i = 0; i < newHeight; ++i) {
        // Only the vertical high edge is clamped to the last row; the horizontal one is used as
        // advance leaves it.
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
    // Each source row starts at a multiple of the alignment. With alignment 4, an RGB row 3 pixels
    // wide is 9 bytes padded to 12, so 9 bytes of every 12 are copied.
    GLint alignment = 4;
    ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    const size_t row = static_cast<size_t>(width) * components;
    // A non-positive alignment is read as 1.
    const size_t a = alignment > 0 ? static_cast<size_t>(alignment) : 1;
    const size_t stride = (row + a - 1) / a * a;
    std::vector<uint8_t> packed(row * height);
    for (int y = 0; y < height; ++y)
        std::copy_n(data + y * stride, row, packed.data() + y * row);
    return packed;
}

const GLfloat* floatArray(const ArrayPointer& a, size_t& strideBytes)
{
    // A zero stride is taken as packed, using the recorded size; non-float arrays give null.
    strideBytes = a.stride > 0 ? static_cast<size_t>(a.stride) : static_cast<size_t>(a.size) * sizeof(GLfloat);
    return a.type == GL_FLOAT ? static_cast<const GLfloat*>(a.pointer) : nullptr;
}

// Reads the client array's on/off state from GL so drawElements can put it back.
bool arrayEnabled(GLenum array)
{
    GLboolean on = GL_FALSE;
    ::glGetBooleanv(array, &on);
    return on == GL_TRUE;
}

void readIndices(GLsizei count, GLenum type, const void* indices, std::vector<GLuint>& out)
{
    // A negative count gives no indices; every type other than byte or short is read as 32-bit.
    out.resize(static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < out.size(); ++i) {
        switch (type) {
        case GL_UNSIGNED_BYTE: out[i] = static_cast<const GLubyte*>(indices)[i]; break;
        case GL_UNSIGNED_SHORT: out[i] = static_cast<const GLushort*>(indices)[i]; break;
        default: out[i] = static_cast<const GLuint*>(indices)[i]; break;
        }
    }
}

// Sphere-map coordinates for vertices 0 to `vertexCount` - 1 into the
// texture-coordinate array; false when the arrays are not float ones.
bool generateSphereMap(State& s, size_t vertexCount)
{
    size_t positionStride = 0, normalStride = 0;
    const GLfloat* positions = floatArray(s.vertices, positionStride);
    const GLfloat* normals = floatArray(s.normals, normalStride);
    // Needs float positions with at least three components and float normals; otherwise there is
    // no generation.
    if (!positions || !normals || s.vertices.size < 3)
        return false;
    GLfloat modelview[16];
    ::glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // One pair for each vertex from 0 to the highest index; GL is then pointed at this scratch.
    s.generated.resize(2 * vertexCount);
    sphereMapCoords(modelview, positions, positionStride, normals, normalStride, vertexCount, s.normalize,
                    s.generated.data());
    ::glTexCoordPointer(2, GL_FLOAT, 0, s.generated.data());
    return true;
}

// Copies one float array's elements in index order.
void expand(const GLfloat* base, size_t strideBytes, int size, const std::vector<GLuint>& indices,
            std::vector<GLfloat>& out)
{
    out.resize(indices.size() * static_cast<size_t>(size));
    for (size_t i = 0; i < indices.size(); ++i) {
        // Element i of the output comes from the element at indices[i], so the result needs no
        // indices.
        const auto* bytes = reinterpret_cast<const uint8_t*>(base) + indices[i] * strideBytes;
        const auto* element = reinterpret_cast<const GLfloat*>(bytes);
        std::copy_n(element, size, out.data() + i * static_cast<size_t>(size));
    }
}

// More vertices than 16-bit indices reach: the arrays in index order,
// drawn without indices.
void drawExpanded(State& s, GLenum mode, bool sphere)
{
    size_t stride = 0;
    // Each float array is replaced by its expanded copy; other types stay as given.
    if (const GLfloat* v = floatArray(s.vertices, stride)) {
        expand(v, stride, s.vertices.size, s.indices, s.expanded[0]);
        ::glVertexPointer(s.vertices.size, GL_FLOAT, 0, s.expanded[0].data());
    }
    if (const GLfloat* n = floatArray(s.normals, stride)) {
        expand(n, stride, 3, s.indices, s.expanded[1]);
        ::glNormalPointer(GL_FLOAT, 0, s.expanded[1].data());
    }
    // Generated pairs take the place of the caller's texture coordinates when sphere mapping is
    // on.
    const ArrayPointer coords = sphere ? ArrayPointer{2, GL_FLOAT, 0, s.generated.data()} : s.texCoords;
    if (const GLfloat* t = floatArray(coords, stride)) {
        expand(t, stride, coords.size, s.indices, s.expanded[2]);
        ::glTexCoordPointer(coords.size, GL_FLOAT, 0, s.expanded[2].data());
    }
    ::glDrawArrays(mode, 0, static_cast<GLsizei>(s.indices.size()));
    ::glVertexPointer(s.vertices.size, s.vertices.type, s.vertices.stride, s.vertices.pointer);
    ::glNormalPointer(s.normals.type, s.normals.stride, s.normals.pointer);
}

} // namespace

void lookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
            GLdouble upX, GLdouble upY, GLdouble upZ)
{
    // In float, as GLU computes it.
    auto normalise = [](float* v) {
        const float r = static_cast<float>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
        // A zero-length vector is left unchanged rather than divided by zero.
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
    // side = forward x up, then up is rebuilt as side x forward, so the three axes are orthonormal
    // even when the given up is not perpendicular to forward.
    cross(forward, up, side);
    normalise(side);
    cross(side, forward, up);
    // Column-major, with side, up and -forward as the rotation's rows, so the eye looks down -z.
    // The translation by -eye is multiplied in after, so it reaches vertices first.
    const GLfloat m[16] = {side[0], up[0], -forward[0], 0, side[1], up[1], -forward[1], 0,
                           side[2], up[2], -forward[2], 0, 0,       0,     0,           1};
    ::glMultMatrixf(m);
    ::glTranslated(-eyeX, -eyeY, -eyeZ);
}

void perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    // Half the field of view in radians: fovy 90 gives a quarter of pi and a cotangent of 1.
    const double radians = fovy / 2 * 3.14159265358979323846 / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    // A zero depth range, a zero sine (fovy 0) or a zero aspect would divide by zero.
    if (deltaZ == 0 || sine == 0 || aspect == 0)
        return; // GLU leaves the matrix alone
    const double cotangent = std::cos(radians) / sine;
    // Column-major. For example, near 1 and far 3 put -2 and -3 in the z terms and -1 in w, so
    // clip w is -z.
    const GLdouble m[16] = {cotangent / aspect, 0, 0, 0, 0, cotangent, 0, 0, 0, 0, -(zFar + zNear) / deltaZ, -1,
                            0, 0, -2 * zNear * zFar / deltaZ, 0};
    ::glMultMatrixd(m);
}

int gluPowerOfTwo(int size)
{
    // Non-positive sizes give -1.
    if (size <= 0)
        return -1;
    int power = 1;
    // Shifts right until the remaining bits read 1 or 3. For 768 that happens after 8 shifts, with
    // 3 and power 256, returning 1024. For 640, after 9 shifts with 1 and power 512, returning
    // 512.
    for (auto v = static_cast<unsigned>(size);; v >>= 1, power *= 2) {
        if (v == 1)
            return power;
        if (v == 3)
            return power * 4;
    }
}

std::vector<MipLevel> gluMipmapChain(const uint8_t* texels, int width, int height, int components, int maxSide)
{
    std::vector<MipLevel> chain;
    // Null data, an empty picture or a component count outside 1 to 4 gives an empty chain.
    if (!texels || width < 1 || height < 1 || components < 1 || components > 4)
        return chain;
    int w = gluPowerOfTwo(width);
    int h = gluPowerOfTwo(height);
    // Both sides halve together until neither exceeds maxSide, keeping the aspect ratio: 4096 x
    // 1024 with a maximum of 2048 becomes 2048 x 512.
    while ((w > maxSide || h > maxSide) && (w > 1 || h > 1)) {
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    // The first level is the picture itself when it already has the target size. When it is
    // exactly twice the target on both sides, one halving gives it. Anything else goes through box
    // scaling.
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
    // Halves down to 1 x 1, so a 4 x 2 first level yields 4 x 2, 2 x 1 and 1 x 1.
    while (chain.back().width > 1 || chain.back().height > 1)
        chain.push_back(halveLikeGlu(chain.back(), components));
    return chain;
}

GLint build2DMipmaps(GLenum target, GLint components, GLsizei width, GLsizei height, GLenum format, GLenum type,
                     const void* data)
{
    const int bytes = bytesPerPixel(format);
    // Sizes are checked first, so a zero size reports GLU_INVALID_VALUE even when the data or type
    // is also bad.
    if (width < 1 || height < 1)
        return GLU_INVALID_VALUE;
    if (type != GL_UNSIGNED_BYTE || bytes == 0 || !data)
        return GLU_INVALID_ENUM;
    // 64 stays only if the query writes nothing.
    GLint maxSide = 64;
    ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // The CPU helpers take rows with no padding, so the caller's rows are repacked first.
    const std::vector<uint8_t> packed = packedRows(static_cast<const uint8_t*>(data), width, height, bytes);
    // The component count handed down is the format's bytes per pixel, not `components`.
    const std::vector<MipLevel> chain = gluMipmapChain(packed.data(), width, height, bytes, std::max(maxSide, 1));
    // The levels are packed, so alignment 1 is set for the uploads and the caller's value is put
    // back afterwards.
    GLint alignment = 4;
    ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Going through texImage2D turns `components` into a base format and records every level.
    for (size_t level = 0; level < chain.size(); ++level)
        texImage2D(target, static_cast<GLint>(level), components, chain[level].width, chain[level].height, 0, format,
                   type, chain[level].texels.data());
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // 0 is returned whenever the argument checks pass.
    return 0;
}

void texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                GLenum format, GLenum type, const void* pixels)
{
    State& s = state();
    const GLenum base = baseFormat(internalFormat, format);
    // Proxy uploads never reach GL: the size is checked against GL_MAX_TEXTURE_SIZE shifted down
    // by the level, so a maximum of 4096 allows 1024 at level 2.
    if (target == GL_PROXY_TEXTURE_2D) {
        GLint maxSide = 64;
        ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
        // Levels outside 0 to 30 get a limit of 0, so only a 0 x 0 image fits.
        const GLint limit = level >= 0 && level < 31 ? maxSide >> level : 0;
        const bool fits = width >= 0 && height >= 0 && width <= limit && height <= limit && border == 0;
        // A proxy that does not fit clears the record. Its width and height then read as 0, and
        // its format as 1.
        s.proxy = fits ? ImageFacts{width, height, static_cast<GLint>(base)} : ImageFacts{};
        return;
    }
    ::glTexImage2D(target, level, static_cast<GLint>(base), width, height, border, format, type, pixels);
    // Only GL_TEXTURE_2D levels are recorded, under the name bound at the time; other targets pass
    // through unrecorded.
    if (target == GL_TEXTURE_2D && level >= 0 && level < 31) {
        std::vector<ImageFacts>& levels = s.images[boundTexture()];
        // The level list grows to fit the level; skipped levels stay zero, meaning no image.
        levels.resize(std::max(levels.size(), static_cast<size_t>(level) + 1));
        levels[static_cast<size_t>(level)] = ImageFacts{width, height, static_cast<GLint>(base)};
    }
}

void getTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params)
{
    const State& s = state();
    ImageFacts facts;
    // Proxy queries answer only level 0; other levels read as empty.
    if (target == GL_PROXY_TEXTURE_2D) {
        if (level == 0)
            facts = s.proxy;
    } else {
        // An unknown name, or a level beyond the record, leaves facts empty.
        const auto found = s.images.find(boundTexture());
        if (found != s.images.end() && level >= 0 && static_cast<size_t>(level) < found->second.size())
            facts = found->second[static_cast<size_t>(level)];
    }
    const bool hasLevel = facts.internalFormat != 0;
    switch (pname) {
    case GL_TEXTURE_WIDTH: *params = facts.width; break;
    case GL_TEXTURE_HEIGHT: *params = facts.height; break;
    case GL_TEXTURE_INTERNAL_FORMAT: *params = hasLevel ? facts.internalFormat : 1; break; // GL's default is 1
    // Component sizes come from the recorded base format; a missing level reports 0 for all of
    // them.
    default: *params = hasLevel ? componentSize(static_cast<GLenum>(facts.internalFormat), pname) : 0; break;
    }
}

void texParameteri(GLenum target, GLenum pname, GLint param)
{
    // Only the wrap parameters are translated; GL_CLAMP given for anything else passes through as
    // it is.
    const bool wrap = pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T;
    ::glTexParameteri(target, pname, wrap && param == GL_CLAMP ? GL_CLAMP_TO_EDGE : param);
}

void texParameterf(GLenum target, GLenum pname, GLfloat param)
{
    const bool wrap = pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T;
    // The float is truncated to compare it with the enum; a match goes through the integer call.
    if (wrap && static_cast<GLint>(param) == GL_CLAMP)
        ::glTexParameteri(target, pname, GL_CLAMP_TO_EDGE);
    else
        ::glTexParameterf(target, pname, param);
}

void texEnvf(GLenum target, GLenum pname, GLfloat param)
{
    // The scale factors are real numbers and stay floats; every other pname carries an enum and
    // goes as an int.
    if (pname == GL_RGB_SCALE || pname == GL_ALPHA_SCALE)
        ::glTexEnvf(target, pname, param);
    else
        ::glTexEnvi(target, pname, static_cast<GLint>(param));
}

void bindTexture(GLenum target, GLuint texture)
{
    State& s = state();
    // GL_TEXTURE_2D name 0 binds the texture kept in defaultTexture. A new one is made when none
    // exists yet or GL no longer knows the old name, and genTextures clears any record left under
    // it.
    if (target == GL_TEXTURE_2D && texture == 0) {
        if (s.defaultTexture == 0 || !::glIsTexture(s.defaultTexture))
            genTextures(1, &s.defaultTexture);
        texture = s.defaultTexture;
    }
    ::glBindTexture(target, texture);
}

void genTextures(GLsizei n, GLuint* textures)
{
    ::glGenTextures(n, textures);
    // Records are cleared after GL hands the names out, so a reused name starts with no levels.
    for (GLsizei i = 0; i < n; ++i)
        state().images.erase(textures[i]);
}

void deleteTextures(GLsizei n, const GLuint* textures)
{
    // Each name's record is dropped, including names GL never made.
    for (GLsizei i = 0; i < n; ++i)
        state().images.erase(textures[i]);
    ::glDeleteTextures(n, textures);
}

void copyTexSubImage2D(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x, GLint y, GLsizei width,
                       GLsizei height)
{
    State& s = state();
    // Only level 0 of a recorded GL_TEXTURE_2D is checked; other levels and targets go straight to
    // GL.
    const auto found = target == GL_TEXTURE_2D && level == 0 ? s.images.find(boundTexture()) : s.images.end();
    if (found != s.images.end() && !found->second.empty() && found->second[0].internalFormat == GL_RGBA) {
        GLint alphaBits = 0;
        ::glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
        // A frame with alpha bits copies into RGBA unchanged; only a frame with none triggers the
        // change.
        if (alphaBits == 0) {
            const ImageFacts facts = found->second[0];
            // Black RGB at the recorded size, so 256 x 256 gives 196608 zero bytes. It is uploaded
            // with alignment 1 through texImage2D, so the record turns to GL_RGB and later copies
            // skip this step.
            const std::vector<uint8_t> black(static_cast<size_t>(facts.width) * facts.height * 3, 0);
            GLint alignment = 4;
            ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            texImage2D(GL_TEXTURE_2D, 0, GL_RGB, facts.width, facts.height, 0, GL_RGB, GL_UNSIGNED_BYTE, black.data());
            ::glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        }
    }
    ::glCopyTexSubImage2D(target, level, xOffset, yOffset, x, y, width, height);
}

void enable(GLenum cap)
{
    State& s = state();
    // The three recorded caps only change State; every other cap goes to GL.
    switch (cap) {
    case GL_TEXTURE_GEN_S: s.genS = true; break;
    case GL_TEXTURE_GEN_T: s.genT = true; break;
    case GL_NORMALIZE: s.normalize = true; break;
    default: ::glEnable(cap); break;
    }
}

void disable(GLenum cap)
{
    State& s = state();
    switch (cap) {
    case GL_TEXTURE_GEN_S: s.genS = false; break;
    case GL_TEXTURE_GEN_T: s.genT = false; break;
    case GL_NORMALIZE: s.normalize = false; break;
    default: ::glDisable(cap); break;
    }
}

GLboolean isEnabled(GLenum cap)
{
    const State& s = state();
    // The three recorded caps are answered from State, the rest by GL.
    switch (cap) {
    case GL_TEXTURE_GEN_S: return s.genS ? GL_TRUE : GL_FALSE;
    case GL_TEXTURE_GEN_T: return s.genT ? GL_TRUE : GL_FALSE;
    case GL_NORMALIZE: return s.normalize ? GL_TRUE : GL_FALSE;
    default: return ::glIsEnabled(cap);
    }
}

void pushAttrib(GLbitfield mask)
{
    // Every push adds an entry so pops stay paired; only GL_SCISSOR_BIT captures anything.
    ScissorAttrib saved;
    if (mask & GL_SCISSOR_BIT) {
        saved.saved = true;
        saved.enabled = ::glIsEnabled(GL_SCISSOR_TEST);
        ::glGetIntegerv(GL_SCISSOR_BOX, saved.box.data());
    }
    state().attribStack.push_back(saved);
}

void popAttrib()
{
    State& s = state();
    if (s.attribStack.empty())
        return; // GL would raise a stack underflow and change nothing
    const ScissorAttrib saved = s.attribStack.back();
    s.attribStack.pop_back();
    // An entry without the scissor bit restores nothing.
    if (!saved.saved)
        return;
    ::glScissor(saved.box[0], saved.box[1], saved.box[2], saved.box[3]);
    if (saved.enabled)
        ::glEnable(GL_SCISSOR_TEST);
    else
        ::glDisable(GL_SCISSOR_TEST);
}

// Any mode is accepted and nothing happens.
void readBuffer(GLenum) {}

void color3f(GLfloat r, GLfloat g, GLfloat b)
{
    // The three-component form records alpha 1, which is what GL_CURRENT_COLOR reports.
    state().colour = {r, g, b, 1.0f};
    ::glColor3f(r, g, b);
}

void color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    state().colour = {r, g, b, a};
    ::glColor4f(r, g, b, a);
}

void getFloatv(GLenum pname, GLfloat* params)
{
    // Writes four floats; params must have room for them.
    if (pname == GL_CURRENT_COLOR)
        std::copy(state().colour.begin(), state().colour.end(), params);
    else
        ::glGetFloatv(pname, params);
}

void texGeni(GLenum coord, GLenum pname, GLint param)
{
    // Only the generation mode is kept; coords other than S and T are ignored.
    if (pname != GL_TEXTURE_GEN_MODE)
        return;
    State& s = state();
    if (coord == GL_S)
        s.modeS = param;
    else if (coord == GL_T)
        s.modeT = param;
}

void vertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    state().vertices = {size, type, stride, pointer};
    ::glVertexPointer(size, type, stride, pointer);
}

void normalPointer(GLenum type, GLsizei stride, const void* pointer)
{
    // Size 3, since normals always have three components.
    state().normals = {3, type, stride, pointer};
    ::glNormalPointer(type, stride, pointer);
}

void texCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    state().texCoords = {size, type, stride, pointer};
    ::glTexCoordPointer(size, type, stride, pointer);
}

void drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    State& s = state();
    // Generation only when S and T are both on and both in sphere-map mode.
    const bool sphereWanted = s.genS && s.genT && s.modeS == GL_SPHERE_MAP && s.modeT == GL_SPHERE_MAP;
    // 16-bit indices with no generation pass straight to GL.
    if (!sphereWanted && type == GL_UNSIGNED_SHORT) {
        ::glDrawElements(mode, count, type, indices);
        return;
    }
    readIndices(count, type, indices, s.indices);
    // The highest index, 0 for an empty list, sets the generation count and the choice of path.
    const GLuint top = s.indices.empty() ? 0 : *std::max_element(s.indices.begin(), s.indices.end());
    // Read before generation may turn the array on.
    const bool coordsWereOn = arrayEnabled(GL_TEXTURE_COORD_ARRAY);
    const bool sphere = sphereWanted && generateSphereMap(s, static_cast<size_t>(top) + 1);
    if (sphere && !coordsWereOn)
        ::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // A top index of 65535 still fits 16 bits; 70000 draws expanded arrays with glDrawArrays.
    if (top <= 0xFFFF) {
        s.shortIndices.assign(s.indices.begin(), s.indices.end());
        ::glDrawElements(mode, count, GL_UNSIGNED_SHORT, s.shortIndices.data());
    } else {
        drawExpanded(s, mode, sphere);
    }
    // Turned off only if this call turned it on; the caller's coordinate pointer is then always
    // restored, with size 4 when it was never set.
    if (sphere && !coordsWereOn)
        ::glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    ::glTexCoordPointer(s.texCoords.size > 0 ? s.texCoords.size : 4, s.texCoords.type, s.texCoords.stride,
                        s.texCoords.pointer);
}

void sphereMapCoords(const GLfloat* modelview, const GLfloat* positions, size_t positionStride, const GLfloat* normals,
                     size_t normalStride, size_t count, bool normalize, GLfloat* st)
{
    // Reads the column-major modelview by row and column.
    const auto m = [&](int row, int column) { return static_cast<double>(modelview[column * 4 + row]); };
    // Normals go through the inverse transpose of the upper 3 x 3: its
    // cofactors over the determinant.
    double n[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            n[r][c] = m(r1, c1) * m(r2, c2) - m(r1, c2) * m(r2, c1);
        }
    // The determinant along row 0. When it is zero, every eye normal becomes zero.
    const double det = m(0, 0) * n[0][0] + m(0, 1) * n[0][1] + m(0, 2) * n[0][2];
    const double inv = det != 0.0 ? 1.0 / det : 0.0;
    const size_t pStep = positionStride ? positionStride : 3 * sizeof(GLfloat);
    const size_t nStep = normalStride ? normalStride : 3 * sizeof(GLfloat);
    for (size_t i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const GLfloat*>(reinterpret_cast<const uint8_t*>(positions) + i * pStep);
        const auto* q = reinterpret_cast<const GLfloat*>(reinterpret_cast<const uint8_t*>(normals) + i * nStep);
        double u[3], e[3];
        for (int r = 0; r < 3; ++r) {
            // Eye-space position, with w taken as 1.
            u[r] = m(r, 0) * p[0] + m(r, 1) * p[1] + m(r, 2) * p[2] + m(r, 3);
            e[r] = (n[r][0] * q[0] + n[r][1] * q[1] + n[r][2] * q[2]) * inv;
        }
        const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        if (ul > 0.0)
            for (double& c : u)
                c /= ul;
        const double el = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        if (normalize && el > 0.0)
            for (double& c : e)
                c /= el;
        // The view direction reflected about the eye normal.
        const double d = e[0] * u[0] + e[1] * u[1] + e[2] * u[2];
        const double rx = u[0] - 2 * e[0] * d, ry = u[1] - 2 * e[1] * d, rz = u[2] - 2 * e[2] * d;
        // When m is 0, as for r = (0, 0, -1), both coordinates fall to 0.5.
        const double mm = 2 * std::sqrt(rx * rx + ry * ry + (rz + 1) * (rz + 1));
        st[2 * i] = static_cast<GLfloat>(mm > 0.0 ? rx / mm + 0.5 : 0.5);
        st[2 * i + 1] = static_cast<GLfloat>(mm > 0.0 ? ry / mm + 0.5 : 0.5);
    }
}

} // namespace glcompat
