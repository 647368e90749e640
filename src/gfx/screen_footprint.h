// Where on the window a mesh can land: a box around every pixel its
// triangles may cover, found on the CPU, so that work outside it can be
// skipped without asking the GPU.
#pragma once
#include "gfx/pixel_box.h"

#include <cstdint>

class Model;

// The pixels of `viewport` (x, y, width, height) that triangles with these
// `count` vertices (x, y, z each) can cover under the column-major matrices,
// with a pixel to spare on every side for rounding. The whole viewport when
// a vertex lies at or behind the eye, or so far off that float precision
// cannot place it.
PixelBox projectedBox(const float* xyz, int32_t count, const double modelView[16], const double projection[16],
                      const int32_t viewport[4]);

// The same for every mesh of `model` under the current model-view and
// projection matrices and viewport. Needs the GL context current.
PixelBox modelFootprint(const Model& model);
