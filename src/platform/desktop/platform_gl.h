// The desktop's GL headers for platform/gl.h: libepoxy for the entry points
// beyond 1.1, the system's GLU.
#pragma once
#include <epoxy/gl.h>
#include <GL/glu.h>
