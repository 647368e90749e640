/*
 * Keeps the texture-generation and normalisation switches, the scissor attribute stack, the
 * current colour and the client array pointers in the current context's FixedFunctionState, and
 * passes each call on to the emulation wherever it accepts it. The pointer setters record what
 * they are given so that drawElements can later read the same float arrays on the CPU.
 * drawElements is where these records meet: it widens the caller's indices into shared scratch
 * vectors and, when S and T generation are both on in GL_SPHERE_MAP mode, fills a coordinate
 * array. It then draws with 16-bit indices or with arrays copied out in index order, and finally
 * puts the caller's texture-coordinate pointer back.
 */
#define Q9_GL_COMPAT_IMPLEMENTATION // the calls below reach the real GL
#include "platform/gl.h"
#include "platform/web/gl_compat/context.h"

#include <algorithm>
#include <cmath>

// Fixed-function state the emulation lacks: texture generation (sphere
// maps), normalisation, the scissor attribute stack, the current colour,
// and drawing with 32-bit indices.
namespace glcompat {
namespace {

// Gives the stride in bytes as GL reads it, where 0 means packed, so a size of 3 gives 12. Any
// type other than GL_FLOAT returns null, which every caller takes to mean the array cannot be read
// here.
const GLfloat* floatArray(const ArrayPointer& a, size_t& strideBytes)
{
    strideBytes = a.stride > 0 ? static_cast<size_t>(a.stride) : static_cast<size_t>(a.size) * sizeof(GLfloat);
    return a.type == GL_FLOAT ? static_cast<const GLfloat*>(a.pointer) : nullptr;
}

// Asks GL whether the client array is on, so that drawElements can leave it as it found it.
bool arrayEnabled(GLenum array)
{
    GLboolean on = GL_FALSE;
    ::glGetBooleanv(array, &on);
    return on == GL_TRUE;
}

// Widens any index type into 32-bit values; a negative count gives an empty list. Every type other
// than byte and short is read as GL_UNSIGNED_INT.
void readIndices(GLsizei count, GLenum type, const void* indices, std::vector<GLuint>& out)
{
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
bool generateSphereMap(FixedFunctionState& s, size_t vertexCount)
{
    size_t positionStride = 0, normalStride = 0;
    const GLfloat* positions = floatArray(s.vertices, positionStride);
    const GLfloat* normals = floatArray(s.normals, normalStride);
    // Sphere mapping needs float positions with at least three components and float normals;
    // otherwise this returns false and the draw goes ahead with the caller's coordinates.
    if (!positions || !normals || s.vertices.size < 3)
        return false;
    GLfloat modelview[16];
    ::glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // One (s, t) pair for each vertex up to the highest index, so a top index of 99 gives 200
    // floats. The pointer handed to GL next points into this scratch, which stays put through the
    // draw that follows.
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
    // Output element i is the element at indices[i]. For example, indices {5, 2} with size 3 on a
    // packed array copy floats 15 to 17, then 6 to 8.
    out.resize(indices.size() * static_cast<size_t>(size));
    for (size_t i = 0; i < indices.size(); ++i) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(base) + indices[i] * strideBytes;
        const auto* element = reinterpret_cast<const GLfloat*>(bytes);
        std::copy_n(element, size, out.data() + i * static_cast<size_t>(size));
    }
}

// More vertices than 16-bit indices reach: the arrays in index order,
// drawn without indices.
void drawExpanded(FixedFunctionState& s, GLenum mode, bool sphere)
{
    size_t stride = 0;
    // Only float arrays are expanded; any other array keeps pointing at the caller's data.
    if (const GLfloat* v = floatArray(s.vertices, stride)) {
        expand(v, stride, s.vertices.size, s.indices, s.expanded[0]);
        ::glVertexPointer(s.vertices.size, GL_FLOAT, 0, s.expanded[0].data());
    }
    if (const GLfloat* n = floatArray(s.normals, stride)) {
        expand(n, stride, 3, s.indices, s.expanded[1]);
        ::glNormalPointer(GL_FLOAT, 0, s.expanded[1].data());
    }
    // When coordinates were generated, they take the place of the caller's texture coordinates and
    // are expanded instead, as packed pairs.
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

namespace {
// The switch this file keeps for `cap`, or null for the ones GL keeps: those
// calls, by far the most, pass straight through without a context lookup.
bool* keptCap(GLenum cap)
{
    switch (cap) {
    case GL_TEXTURE_GEN_S: return &currentContext().fixedFunction.genS;
    case GL_TEXTURE_GEN_T: return &currentContext().fixedFunction.genT;
    case GL_NORMALIZE: return &currentContext().fixedFunction.normalize;
    default: return nullptr;
    }
}
} // namespace

// GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T and GL_NORMALIZE only change the record and never reach the
// emulation; drawElements reads them.
void enable(GLenum cap)
{
    if (bool* kept = keptCap(cap))
        *kept = true;
    else
        ::glEnable(cap);
}

void disable(GLenum cap)
{
    if (bool* kept = keptCap(cap))
        *kept = false;
    else
        ::glDisable(cap);
}

// Kept caps are answered from the record, so a query sees what enable and disable set even though
// GL never saw it.
GLboolean isEnabled(GLenum cap)
{
    if (const bool* kept = keptCap(cap))
        return *kept ? GL_TRUE : GL_FALSE;
    return ::glIsEnabled(cap);
}

// Every push adds one entry, whether or not it includes the scissor bit, so each popAttrib pairs
// with its push.
void pushAttrib(GLbitfield mask)
{
    ScissorAttrib saved;
    if (mask & GL_SCISSOR_BIT) {
        saved.saved = true;
        // Read back from GL itself, so scissor changes made directly through GL are saved too.
        saved.enabled = ::glIsEnabled(GL_SCISSOR_TEST);
        ::glGetIntegerv(GL_SCISSOR_BOX, saved.box.data());
    }
    currentContext().fixedFunction.attribStack.push_back(saved);
}

void popAttrib()
{
    FixedFunctionState& s = currentContext().fixedFunction;
    if (s.attribStack.empty())
        return; // GL would raise a stack underflow and change nothing
    const ScissorAttrib saved = s.attribStack.back();
    s.attribStack.pop_back();
    // An entry pushed without GL_SCISSOR_BIT is removed but leaves the scissor alone.
    if (!saved.saved)
        return;
    ::glScissor(saved.box[0], saved.box[1], saved.box[2], saved.box[3]);
    if (saved.enabled)
        ::glEnable(GL_SCISSOR_TEST);
    else
        ::glDisable(GL_SCISSOR_TEST);
}

// Accepts any mode and does nothing, so no call reaches the emulation.
void readBuffer(GLenum) {}

void color3f(GLfloat r, GLfloat g, GLfloat b)
{
    // The three-component form records alpha 1, which is what GL_CURRENT_COLOR reports after it.
    currentContext().fixedFunction.colour = {r, g, b, 1.0f};
    ::glColor3f(r, g, b);
}

void color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    currentContext().fixedFunction.colour = {r, g, b, a};
    ::glColor4f(r, g, b, a);
}

void getFloatv(GLenum pname, GLfloat* params)
{
    // Writes four floats from the record; params must have room for all four.
    if (pname == GL_CURRENT_COLOR) {
        const auto& colour = currentContext().fixedFunction.colour;
        std::copy(colour.begin(), colour.end(), params);
    } else
        ::glGetFloatv(pname, params);
}

void texGeni(GLenum coord, GLenum pname, GLint param)
{
    // Only the generation mode is kept: other pnames are dropped, and coords other than S and T
    // are ignored.
    if (pname != GL_TEXTURE_GEN_MODE)
        return;
    FixedFunctionState& s = currentContext().fixedFunction;
    if (coord == GL_S)
        s.modeS = param;
    else if (coord == GL_T)
        s.modeT = param;
}

void vertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    // Recorded so drawElements can read the same array on the CPU; the emulation still receives
    // the call.
    currentContext().fixedFunction.vertices = {size, type, stride, pointer};
    ::glVertexPointer(size, type, stride, pointer);
}

void normalPointer(GLenum type, GLsizei stride, const void* pointer)
{
    // Normals always have three components, so size 3 is recorded for floatArray's stride.
    currentContext().fixedFunction.normals = {3, type, stride, pointer};
    ::glNormalPointer(type, stride, pointer);
}

void texCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    currentContext().fixedFunction.texCoords = {size, type, stride, pointer};
    ::glTexCoordPointer(size, type, stride, pointer);
}

void drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    FixedFunctionState& s = currentContext().fixedFunction;
    // Generation happens only when S and T are both on and both are in GL_SPHERE_MAP mode; any
    // other mix draws with the caller's coordinates.
    const bool sphereWanted = s.genS && s.genT && s.modeS == GL_SPHERE_MAP && s.modeT == GL_SPHERE_MAP;
    // 16-bit indices with no generation need nothing from here.
    if (!sphereWanted && type == GL_UNSIGNED_SHORT) {
        ::glDrawElements(mode, count, type, indices);
        return;
    }
    readIndices(count, type, indices, s.indices);
    // The highest index decides how many vertices to generate for and whether 16-bit indices can
    // reach them. An empty list gives 0.
    const GLuint top = s.indices.empty() ? 0 : *std::max_element(s.indices.begin(), s.indices.end());
    // Read before generation turns the array on, so it can be put back as it was.
    const bool coordsWereOn = arrayEnabled(GL_TEXTURE_COORD_ARRAY);
    // Generation covers vertices 0 to top: indices {0, 7, 3} generate 8 pairs. It fails on
    // non-float arrays, which leaves sphere false.
    const bool sphere = sphereWanted && generateSphereMap(s, static_cast<size_t>(top) + 1);
    if (sphere && !coordsWereOn)
        ::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // A top index up to 65535 fits GL_UNSIGNED_SHORT, so the indices are narrowed into scratch.
    // From 65536 on, the draw goes through expanded arrays.
    if (top <= 0xFFFF) {
        s.shortIndices.assign(s.indices.begin(), s.indices.end());
        ::glDrawElements(mode, count, GL_UNSIGNED_SHORT, s.shortIndices.data());
    } else {
        drawExpanded(s, mode, sphere);
    }
    // The array is turned off only if this call turned it on. Generation and expansion replaced
    // the texture-coordinate pointer, so the caller's pointer is then restored in every case. A
    // size of 0, meaning the pointer was never set, is given as 4.
    if (sphere && !coordsWereOn)
        ::glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    ::glTexCoordPointer(s.texCoords.size > 0 ? s.texCoords.size : 4, s.texCoords.type, s.texCoords.stride,
                        s.texCoords.pointer);
}

void sphereMapCoords(const GLfloat* modelview, const GLfloat* positions, size_t positionStride, const GLfloat* normals,
                     size_t normalStride, size_t count, bool normalize, GLfloat* st)
{
    // m(row, column) reads the column-major matrix, so m(0, 3), the x translation, is element 12.
    const auto m = [&](int row, int column) { return static_cast<double>(modelview[column * 4 + row]); };
    // Normals go through the inverse transpose of the upper 3 x 3: its
    // cofactors over the determinant.
    double n[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // The indices taken cyclically mod 3 give each cofactor its sign. For example, n[0][1]
            // = m(1,2)m(2,0) - m(1,0)m(2,2).
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            n[r][c] = m(r1, c1) * m(r2, c2) - m(r1, c2) * m(r2, c1);
        }
    // The determinant is expanded along row 0 with those cofactors. A singular matrix gives inv 0,
    // which zeroes every eye normal, so the reflection is then the view direction itself.
    const double det = m(0, 0) * n[0][0] + m(0, 1) * n[0][1] + m(0, 2) * n[0][2];
    const double inv = det != 0.0 ? 1.0 / det : 0.0;
    // A zero stride means packed three-float positions or normals.
    const size_t pStep = positionStride ? positionStride : 3 * sizeof(GLfloat);
    const size_t nStep = normalStride ? normalStride : 3 * sizeof(GLfloat);
    for (size_t i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const GLfloat*>(reinterpret_cast<const uint8_t*>(positions) + i * pStep);
        const auto* q = reinterpret_cast<const GLfloat*>(reinterpret_cast<const uint8_t*>(normals) + i * nStep);
        double u[3], e[3];
        for (int r = 0; r < 3; ++r) {
            // The eye-space position comes from the full 4 x 4 matrix with w taken as 1; e is the
            // normal in eye space.
            u[r] = m(r, 0) * p[0] + m(r, 1) * p[1] + m(r, 2) * p[2] + m(r, 3);
            e[r] = (n[r][0] * q[0] + n[r][1] * q[1] + n[r][2] * q[2]) * inv;
        }
        // u becomes the unit vector from the eye to the vertex. At the eye itself it stays zero.
        const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        if (ul > 0.0)
            for (double& c : u)
                c /= ul;
        const double el = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        // The normal is rescaled only with GL_NORMALIZE on. Otherwise a scaling modelview changes
        // its length, and with it the reflection.
        if (normalize && el > 0.0)
            for (double& c : e)
                c /= el;
        // r = u - 2e(e . u): the view direction reflected about the normal.
        const double d = e[0] * u[0] + e[1] * u[1] + e[2] * u[2];
        const double rx = u[0] - 2 * e[0] * d, ry = u[1] - 2 * e[1] * d, rz = u[2] - 2 * e[2] * d;
        // With r = (1, 0, 0), m is 2 times the square root of 2, so s comes to about 0.854. With r
        // = (0, 0, -1), m is 0 and both coordinates fall to 0.5.
        const double mm = 2 * std::sqrt(rx * rx + ry * ry + (rz + 1) * (rz + 1));
        st[2 * i] = static_cast<GLfloat>(mm > 0.0 ? rx / mm + 0.5 : 0.5);
        st[2 * i + 1] = static_cast<GLfloat>(mm > 0.0 ? ry / mm + 0.5 : 0.5);
    }
}

} // namespace glcompat
