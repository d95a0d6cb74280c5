// gl_functions.h — the GL function table: 123 entry points resolved once at start-up.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/platform.h"

// Platform counterparts of the three WGL extension functions of slots 0-2: the names map to the
// platform's own services; only wglSwapIntervalEXT is ever called.
using ShowCreateContextAttribsProc = bool (*)(PlatformDeviceContext* deviceContext);
using ShowChoosePixelFormatProc = bool (*)(PlatformDeviceContext* deviceContext, PlatformPixelFormat* chosen);
using ShowSwapIntervalProc = int (*)(int interval);  // BOOL wglSwapIntervalEXT(int)

// Slots 3-120: every OpenGL entry point after 1.1, one row per slot in table order.
#define SHOW_GL_TABLE(X)                                             \
  X(PFNGLCREATESHADERPROC, glCreateShader)                           \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                         \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                           \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                         \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                           \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                             \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                               \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                   \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                             \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                           \
  X(PFNGLGETPROGRAMBINARYPROC, glGetProgramBinary)                   \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                 \
  X(PFNGLPROGRAMPARAMETERIPROC, glProgramParameteri)                 \
  X(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform)                   \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)               \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                                 \
  X(PFNGLUNIFORM1IVPROC, glUniform1iv)                               \
  X(PFNGLUNIFORM2IPROC, glUniform2i)                                 \
  X(PFNGLUNIFORM2IVPROC, glUniform2iv)                               \
  X(PFNGLUNIFORM3IPROC, glUniform3i)                                 \
  X(PFNGLUNIFORM3IVPROC, glUniform3iv)                               \
  X(PFNGLUNIFORM4IPROC, glUniform4i)                                 \
  X(PFNGLUNIFORM4IVPROC, glUniform4iv)                               \
  X(PFNGLUNIFORM1UIPROC, glUniform1ui)                               \
  X(PFNGLUNIFORM1UIVPROC, glUniform1uiv)                             \
  X(PFNGLUNIFORM2UIPROC, glUniform2ui)                               \
  X(PFNGLUNIFORM2UIVPROC, glUniform2uiv)                             \
  X(PFNGLUNIFORM3UIPROC, glUniform3ui)                               \
  X(PFNGLUNIFORM3UIVPROC, glUniform3uiv)                             \
  X(PFNGLUNIFORM4UIPROC, glUniform4ui)                               \
  X(PFNGLUNIFORM4UIVPROC, glUniform4uiv)                             \
  X(PFNGLUNIFORM1FPROC, glUniform1f)                                 \
  X(PFNGLUNIFORM1FVPROC, glUniform1fv)                               \
  X(PFNGLUNIFORM2FPROC, glUniform2f)                                 \
  X(PFNGLUNIFORM2FVPROC, glUniform2fv)                               \
  X(PFNGLUNIFORM3FPROC, glUniform3f)                                 \
  X(PFNGLUNIFORM3FVPROC, glUniform3fv)                               \
  X(PFNGLUNIFORM4FPROC, glUniform4f)                                 \
  X(PFNGLUNIFORM4FVPROC, glUniform4fv)                               \
  X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv)                   \
  X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                   \
  X(PFNGLGENBUFFERSPROC, glGenBuffers)                               \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                         \
  X(PFNGLBUFFERDATAPROC, glBufferData)                               \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                               \
  X(PFNGLBINDBUFFERBASEPROC, glBindBufferBase)                       \
  X(PFNGLMAPBUFFERPROC, glMapBuffer)                                 \
  X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                             \
  X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                       \
  X(PFNGLCLEARBUFFERDATAPROC, glClearBufferData)                     \
  X(PFNGLCLEARBUFFERSUBDATAPROC, glClearBufferSubData)               \
  X(PFNGLCOPYBUFFERSUBDATAPROC, glCopyBufferSubData)                 \
  X(PFNGLCLEARBUFFERFVPROC, glClearBufferfv)                         \
  X(PFNGLCLEARBUFFERIVPROC, glClearBufferiv)                         \
  X(PFNGLCLEARBUFFERUIVPROC, glClearBufferuiv)                       \
  X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                       \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                         \
  X(PFNGLTEXBUFFERPROC, glTexBuffer)                                 \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)               \
  X(PFNGLTEXSTORAGE2DPROC, glTexStorage2D)                           \
  X(PFNGLTEXSTORAGE3DPROC, glTexStorage3D)                           \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)         \
  X(PFNGLTEXSUBIMAGE3DPROC, glTexSubImage3D)                         \
  X(PFNGLVERTEXATTRIB2FPROC, glVertexAttrib2f)                       \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)       \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)     \
  X(PFNGLFRAMEBUFFERTEXTUREPROC, glFramebufferTexture)               \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)           \
  X(PFNGLFRAMEBUFFERTEXTURE3DPROC, glFramebufferTexture3D)           \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                     \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                     \
  X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                   \
  X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                   \
  X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                             \
  X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)             \
  X(PFNGLPOINTPARAMETERFVPROC, glPointParameterfv)                   \
  X(PFNGLPOINTPARAMETERFPROC, glPointParameterf)                     \
  X(PFNGLBINDFRAGDATALOCATIONPROC, glBindFragDataLocation)           \
  X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                     \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)             \
  X(PFNGLVERTEXATTRIBIPOINTERPROC, glVertexAttribIPointer)           \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)     \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)   \
  X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)                 \
  X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                     \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                         \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                           \
  X(PFNGLDRAWELEMENTSINDIRECTPROC, glDrawElementsIndirect)           \
  X(PFNGLDRAWARRAYSINDIRECTPROC, glDrawArraysIndirect)               \
  X(PFNGLMULTIDRAWELEMENTSINDIRECTPROC, glMultiDrawElementsIndirect) \
  X(PFNGLGENTRANSFORMFEEDBACKSPROC, glGenTransformFeedbacks)         \
  X(PFNGLDELETETRANSFORMFEEDBACKSPROC, glDeleteTransformFeedbacks)   \
  X(PFNGLBINDTRANSFORMFEEDBACKPROC, glBindTransformFeedback)         \
  X(PFNGLISTRANSFORMFEEDBACKPROC, glIsTransformFeedback)             \
  X(PFNGLBEGINTRANSFORMFEEDBACKPROC, glBeginTransformFeedback)       \
  X(PFNGLENDTRANSFORMFEEDBACKPROC, glEndTransformFeedback)           \
  X(PFNGLPAUSETRANSFORMFEEDBACKPROC, glPauseTransformFeedback)       \
  X(PFNGLRESUMETRANSFORMFEEDBACKPROC, glResumeTransformFeedback)     \
  X(PFNGLTRANSFORMFEEDBACKVARYINGSPROC, glTransformFeedbackVaryings) \
  X(PFNGLPATCHPARAMETERIPROC, glPatchParameteri)                     \
  X(PFNGLGENQUERIESPROC, glGenQueries)                               \
  X(PFNGLDELETEQUERIESPROC, glDeleteQueries)                         \
  X(PFNGLBEGINQUERYPROC, glBeginQuery)                               \
  X(PFNGLENDQUERYPROC, glEndQuery)                                   \
  X(PFNGLQUERYCOUNTERPROC, glQueryCounter)                           \
  X(PFNGLGETQUERYOBJECTIVPROC, glGetQueryObjectiv)                   \
  X(PFNGLGETQUERYOBJECTUIVPROC, glGetQueryObjectuiv)                 \
  X(PFNGLGETQUERYOBJECTUI64VPROC, glGetQueryObjectui64v)             \
  X(PFNGLBINDIMAGETEXTUREPROC, glBindImageTexture)                   \
  X(PFNGLDISPATCHCOMPUTEPROC, glDispatchCompute)                     \
  X(PFNGLDISPATCHCOMPUTEINDIRECTPROC, glDispatchComputeIndirect)     \
  X(PFNGLMEMORYBARRIERPROC, glMemoryBarrier)                         \
  X(PFNGLVALIDATEPROGRAMPROC, glValidateProgram)                     \
  X(PFNGLDEBUGMESSAGECONTROLARBPROC, glDebugMessageControlARB)       \
  X(PFNGLDEBUGMESSAGECALLBACKARBPROC, glDebugMessageCallbackARB)     \
  X(PFNGLDEBUGMESSAGEINSERTARBPROC, glDebugMessageInsertARB)         \
  X(PFNGLGETUNIFORMFVPROC, glGetUniformfv)                           \
  X(PFNGLGETUNIFORMIVPROC, glGetUniformiv)                           \
  X(PFNGLCOPYIMAGESUBDATAPROC, glCopyImageSubData)                   \
  X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, glGetFramebufferAttachmentParameteriv)

// Three platform slots plus the 120 rows of SHOW_GL_TABLE make 123, so with slots counted from 0
// the first row, glCreateShader, is slot 3 and the last, glGetFramebufferAttachmentParameteriv, is
// slot 122. The number is written by hand and nothing here ties it to the macro: adding or
// removing a row means changing this constant and the name list with it, as the struct below grows
// or shrinks by itself.
constexpr int glFunctionCount = 123;

// Called as gl.glUseProgram(program); OpenGL 1.1 calls go straight to <GL/gl.h>.
struct GlFunctionTable {
  // Slots 0 to 2 are spelled out by hand because their types are the project's own aliases, not
  // the PFN types of glext.h. The WGL name does not bring the WGL signature with it: this one
  // takes just a PlatformDeviceContext pointer and answers with a bool, so no share context or
  // attribute list can be passed.
  ShowCreateContextAttribsProc wglCreateContextAttribsARB;  // platformCreateGlContext
  // Also differs from its WGL namesake: there are no attribute lists and no array of candidate
  // formats, just the device context and one PlatformPixelFormat, passed by non-const pointer so
  // that the callee can fill it in.
  ShowChoosePixelFormatProc wglChoosePixelFormatARB;        // platformDescribePixelFormat
  // Keeps the shape of the WGL function, with int standing for BOOL, so a non-zero result means
  // success by that convention. The interval counts vertical retraces per buffer swap: 1 waits for
  // each retrace, 0 does not wait.
  ShowSwapIntervalProc wglSwapIntervalEXT;                  // platformSetSwapInterval
// Turns one table row into one member declaration. The semicolon belongs to the macro because the
// rows of SHOW_GL_TABLE follow each other without separators. For example, X(PFNGLUSEPROGRAMPROC,
// glUseProgram) becomes "PFNGLUSEPROGRAMPROC glUseProgram;", which gives the pointer the exact
// signature from glext.h, so the compiler checks the arguments of each call made through it.
#define SHOW_GL_MEMBER(type, name) type name;
  // Expands to 120 declarations in row order, so the order of the rows is the order of the
  // members: glUseProgram is the seventh row and therefore slot 9. Inserting a row in the middle
  // moves every later slot up by one, and the name list has to move with it. Each member is a
  // single function pointer without a default initialiser, which keeps the struct a plain
  // aggregate. New entry points belong in the macro, not here, so that other expansions of the
  // table see them too.
  SHOW_GL_TABLE(SHOW_GL_MEMBER)
#undef SHOW_GL_MEMBER
};

// One table shared by the whole program. Its members are called directly, without a null check, as
// in the loading screen, where drawProgressAt begins with gl.glUseProgram(0). So loadGlFunctions
// has to return before the first loading picture is drawn, and before any other call through this
// table. The black frame that opens the loading screen clears with OpenGL 1.1 calls alone and does
// not touch the table.
extern GlFunctionTable gl;
// Entry i is the name belonging to slot i, so this list and the struct must keep the same order:
// index 3 goes with glCreateShader and index 9 with glUseProgram. Two names swapped would still
// compile, yet each pointer would then reach a function with another signature. The array bound
// catches one kind of slip, since more than 123 initialisers do not compile, but with fewer the
// remaining entries at the end silently become null pointers.
extern const char* const glFunctionNames[glFunctionCount];

// Resolves all 123 slots in table order. A context below OpenGL 4.3, one without the
// debug-output extension, or a name that does not resolve ends the process silently with
// exit code 0 (GLX-style lookups answer any name, so the version and extension checks are
// what makes a missing entry point detectable). Returns only when every slot is set.
void loadGlFunctions();
