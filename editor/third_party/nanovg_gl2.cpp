// NanoVG from Debian's dpf-source, built with its OpenGL 2 back end. The library is written
// to be compiled as C++ (its DGL wrapper includes it from a C++ file), so it is built the same
// way here. OpenGL 2 entry points: exported by libGL on Linux; on Windows, whose opengl32
// exports OpenGL 1.1 only, they are fetched with wglGetProcAddress once a context is current
// (sparvelune_load_gl, which the editor's window calls when its context is made).
#if defined(_WIN32)
// Windows' OpenGL headers need windows.h first.
// clang-format off
#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
// clang-format on

// The OpenGL 2.0 functions NanoVG's back end calls beyond OpenGL 1.1.
#define SPARVELUNE_GL_FUNCTIONS(X)                                 \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                       \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                         \
  X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)             \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                             \
  X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)               \
  X(PFNGLBUFFERDATAPROC, glBufferData)                             \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                       \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                       \
  X(PFNGLCREATESHADERPROC, glCreateShader)                         \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                       \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                       \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                         \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray) \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)   \
  X(PFNGLGENBUFFERSPROC, glGenBuffers)                             \
  X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                     \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)               \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                         \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                 \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)             \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                           \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                         \
  X(PFNGLSTENCILOPSEPARATEPROC, glStencilOpSeparate)               \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                               \
  X(PFNGLUNIFORM2FVPROC, glUniform2fv)                             \
  X(PFNGLUNIFORM4FVPROC, glUniform4fv)                             \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                             \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)

#define SPARVELUNE_GL_POINTER(type, name) static type sparvelune_##name = nullptr;
SPARVELUNE_GL_FUNCTIONS(SPARVELUNE_GL_POINTER)
#undef SPARVELUNE_GL_POINTER

// Every call NanoVG makes goes through the fetched pointer.
#define glActiveTexture sparvelune_glActiveTexture
#define glAttachShader sparvelune_glAttachShader
#define glBindAttribLocation sparvelune_glBindAttribLocation
#define glBindBuffer sparvelune_glBindBuffer
#define glBlendFuncSeparate sparvelune_glBlendFuncSeparate
#define glBufferData sparvelune_glBufferData
#define glCompileShader sparvelune_glCompileShader
#define glCreateProgram sparvelune_glCreateProgram
#define glCreateShader sparvelune_glCreateShader
#define glDeleteBuffers sparvelune_glDeleteBuffers
#define glDeleteProgram sparvelune_glDeleteProgram
#define glDeleteShader sparvelune_glDeleteShader
#define glDisableVertexAttribArray sparvelune_glDisableVertexAttribArray
#define glEnableVertexAttribArray sparvelune_glEnableVertexAttribArray
#define glGenBuffers sparvelune_glGenBuffers
#define glGenerateMipmap sparvelune_glGenerateMipmap
#define glGetProgramInfoLog sparvelune_glGetProgramInfoLog
#define glGetProgramiv sparvelune_glGetProgramiv
#define glGetShaderInfoLog sparvelune_glGetShaderInfoLog
#define glGetShaderiv sparvelune_glGetShaderiv
#define glGetUniformLocation sparvelune_glGetUniformLocation
#define glLinkProgram sparvelune_glLinkProgram
#define glShaderSource sparvelune_glShaderSource
#define glStencilOpSeparate sparvelune_glStencilOpSeparate
#define glUniform1i sparvelune_glUniform1i
#define glUniform2fv sparvelune_glUniform2fv
#define glUniform4fv sparvelune_glUniform4fv
#define glUseProgram sparvelune_glUseProgram
#define glVertexAttribPointer sparvelune_glVertexAttribPointer

extern "C" int sparvelune_load_gl(void) {
  int missing = 0;
#define SPARVELUNE_GL_LOAD(type, name)                                                           \
  sparvelune_##name = reinterpret_cast<type>(reinterpret_cast<void*>(wglGetProcAddress(#name))); \
  if (sparvelune_##name == nullptr) ++missing;
  SPARVELUNE_GL_FUNCTIONS(SPARVELUNE_GL_LOAD)
#undef SPARVELUNE_GL_LOAD
  return missing == 0;
}
#else
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

extern "C" int sparvelune_load_gl(void) { return 1; }
#endif

#include "nanovg.c"
#define NANOVG_GL2_IMPLEMENTATION
#include "nanovg_gl.h"
