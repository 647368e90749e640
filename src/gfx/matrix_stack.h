// Drawing in normalised device coordinates between other drawing: both
// matrices saved as identity, then put back. GL context current.
#pragma once
#include "platform/gl.h"

// Pushes both matrices and loads identity into each; GL_MODELVIEW current.
inline void pushIdentityMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

// Pops both; GL_MODELVIEW current.
inline void popMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
