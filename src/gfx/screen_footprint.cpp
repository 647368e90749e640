#include "gfx/screen_footprint.h"

#include "gfx/model.h"
#include "platform/gl.h"

#include <cmath>

namespace {

// Beyond this many viewports off-centre a float vertex is no longer placed
// to the pixel; such a mesh is taken to cover everything.
constexpr double farthestNdc = 1000.0;

struct Extent {
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    bool everywhere = false;
};

// Adds the vertices' normalised device x and y to `extent`.
void addVertices(const float* xyz, int32_t count, const double* mvp, Extent& extent)
{
    for (int32_t i = 0; i < count && !extent.everywhere; ++i) {
        const double x = xyz[3 * i], y = xyz[3 * i + 1], z = xyz[3 * i + 2];
        const double cx = mvp[0] * x + mvp[4] * y + mvp[8] * z + mvp[12];
        const double cy = mvp[1] * x + mvp[5] * y + mvp[9] * z + mvp[13];
        const double cw = mvp[3] * x + mvp[7] * y + mvp[11] * z + mvp[15];
        // A triangle with a vertex behind the eye is clipped, and its
        // visible part is not bounded by the projected vertices.
        if (!(cw > 0.0)) {
            extent.everywhere = true;
            return;
        }
        const double nx = cx / cw, ny = cy / cw;
        if (!(std::fabs(nx) < farthestNdc && std::fabs(ny) < farthestNdc)) {
            extent.everywhere = true;
            return;
        }
        extent.minX = std::min(extent.minX, nx);
        extent.maxX = std::max(extent.maxX, nx);
        extent.minY = std::min(extent.minY, ny);
        extent.maxY = std::max(extent.maxY, ny);
    }
}

void multiply(const double a[16], const double b[16], double out[16])
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

PixelBox toPixels(const Extent& e, const int32_t viewport[4])
{
    const PixelBox whole{viewport[0], viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3]};
    if (e.everywhere)
        return whole;
    if (e.minX > e.maxX)
        return {};
    // A pixel is covered when its centre is inside a triangle; the spare
    // pixel absorbs the rasteriser's own rounding of the vertices.
    const auto column = [&](double ndc) { return viewport[0] + (ndc + 1.0) * 0.5 * viewport[2]; };
    const auto row = [&](double ndc) { return viewport[1] + (ndc + 1.0) * 0.5 * viewport[3]; };
    const PixelBox box{
        static_cast<int32_t>(std::floor(column(e.minX))) - 1, static_cast<int32_t>(std::floor(row(e.minY))) - 1,
        static_cast<int32_t>(std::ceil(column(e.maxX))) + 1, static_cast<int32_t>(std::ceil(row(e.maxY))) + 1};
    return intersect(box, whole);
}

} // namespace

PixelBox projectedBox(const float* xyz, int32_t count, const double modelView[16], const double projection[16],
                      const int32_t viewport[4])
{
    double mvp[16];
    multiply(projection, modelView, mvp);
    Extent extent;
    addVertices(xyz, count, mvp, extent);
    return toPixels(extent, viewport);
}

PixelBox modelFootprint(const Model& model)
{
    GLfloat mvf[16], pf[16];
    GLint vp[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, mvf);
    glGetFloatv(GL_PROJECTION_MATRIX, pf);
    glGetIntegerv(GL_VIEWPORT, vp);
    double modelView[16], projection[16], mvp[16];
    for (int i = 0; i < 16; ++i) {
        modelView[i] = mvf[i];
        projection[i] = pf[i];
    }
    multiply(projection, modelView, mvp);
    Extent extent;
    for (int32_t m = 0; m < model.meshCount; ++m) {
        const Mesh& mesh = *model.meshes[static_cast<size_t>(m)];
        addVertices(mesh.positions.get(), mesh.vertexCount, mvp, extent);
    }
    const int32_t viewport[4] = {vp[0], vp[1], vp[2], vp[3]};
    return toPixels(extent, viewport);
}
