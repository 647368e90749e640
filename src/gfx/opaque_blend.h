// Blending as the show leaves it on, (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
// added, lets a fragment of alpha 1 replace what it covers exactly as with
// blending off, which a software rasterizer does without reading the frame.
// Main thread, GL context current.
#pragma once

// While alive, blending is off where that gives the same pixels for what is
// drawn meanwhile; afterwards it is as it was.
class BlendOffWhereOpaque {
public:
    // `opaque`: every fragment drawn meanwhile has an alpha of 1.
    explicit BlendOffWhereOpaque(bool opaque);
    ~BlendOffWhereOpaque();
    BlendOffWhereOpaque(const BlendOffWhereOpaque&) = delete;
    BlendOffWhereOpaque& operator=(const BlendOffWhereOpaque&) = delete;

private:
    bool turnedOff = false;
};

// The current colour's alpha is 1: what a drawing that keeps it (modulated
// or passed through by its shader) needs for opaque fragments.
bool colourIsOpaque();
