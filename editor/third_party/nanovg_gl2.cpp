// NanoVG from Debian's dpf-source, built with its OpenGL 2 back end. The library is written
// to be compiled as C++ (its DGL wrapper includes it from a C++ file), so it is built the same
// way here. OpenGL 2 entry points: exported by libGL on Linux; Windows would need a loader.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "nanovg.c"
#define NANOVG_GL2_IMPLEMENTATION
#include "nanovg_gl.h"
