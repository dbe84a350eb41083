// The OpenGL entry points the plug-in uses: GL 2.1 with framebuffer objects, called
// directly through the system's libGL.
#pragma once
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>
