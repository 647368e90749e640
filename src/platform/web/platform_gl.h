// The page's GL headers for platform/gl.h: emscripten's, with the calls its
// GL emulation lacks routed to the supplies in platform/web/gl_compat.
#pragma once
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include "platform/web/gl_compat.h"

// The supplies' own files call the emulation's functions by these names.
#ifndef Q9_GL_COMPAT_IMPLEMENTATION
#define gluLookAt glcompat::lookAt
#define gluPerspective glcompat::perspective
#define gluBuild2DMipmaps glcompat::build2DMipmaps
#define glTexImage2D glcompat::texImage2D
#define glGetTexLevelParameteriv glcompat::getTexLevelParameteriv
#define glTexParameteri glcompat::texParameteri
#define glTexParameterf glcompat::texParameterf
#define glTexEnvf glcompat::texEnvf
#define glBindTexture glcompat::bindTexture
#define glGenTextures glcompat::genTextures
#define glDeleteTextures glcompat::deleteTextures
#define glCopyTexSubImage2D glcompat::copyTexSubImage2D
#define glEnable glcompat::enable
#define glDisable glcompat::disable
#define glIsEnabled glcompat::isEnabled
#define glPushAttrib glcompat::pushAttrib
#define glPopAttrib glcompat::popAttrib
#define glReadBuffer glcompat::readBuffer
#define glColor3f glcompat::color3f
#define glColor4f glcompat::color4f
#define glGetFloatv glcompat::getFloatv
#define glTexGeni glcompat::texGeni
#define glVertexPointer glcompat::vertexPointer
#define glNormalPointer glcompat::normalPointer
#define glTexCoordPointer glcompat::texCoordPointer
#define glDrawElements glcompat::drawElements
#endif
