// The GL entry points the renderer uses, resolved at run time through whichever loader owns the
// context (SDL for the window, EGL for offscreen capture), so both share one code path. They are
// the GL ES 2.0 set, which a desktop GL compatibility context offers as well.
#pragma once

// Holds a context's GL entry points as function pointers, all generated from one macro list: the
// struct expands it into members and load() expands it again into lookups, so the two cannot drift
// apart. Whoever makes the context makes it current, calls load() with its loader and sets
// desktop, all before building shaders or a renderer, since both choose their path from that flag.
// GLOffscreen keeps a reference to the table, so the table must outlive it. The 0 here must come
// before gl2.h: the header then declares the PFN types but no gl functions, and nothing has to
// link against a GL library.
#define GL_GLES_PROTOTYPES 0
#include <GLES2/gl2.h>

namespace engine {
namespace desktop {

// Each row gives the pointer type, the member name and the full GL name. The row for glClear
// becomes the member "PFNGLCLEARPROC Clear = nullptr;" in the struct and a lookup of "glClear" in
// load(), so adding a function takes one row and no other edit. Every row is a requirement: load()
// gives up at the first name the loader returns null for, so an entry point that some contexts
// lack does not belong here. The rows are resolved in this order.
#define WH_GL_FUNCTIONS(X)                                                                  \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture, glActiveTexture)                               \
    X(PFNGLATTACHSHADERPROC, AttachShader, glAttachShader)                                  \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation, glBindAttribLocation)                \
    X(PFNGLBINDBUFFERPROC, BindBuffer, glBindBuffer)                                        \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer, glBindFramebuffer)                         \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer, glBindRenderbuffer)                      \
    X(PFNGLBINDTEXTUREPROC, BindTexture, glBindTexture)                                     \
    X(PFNGLBLENDFUNCPROC, BlendFunc, glBlendFunc)                                           \
    X(PFNGLBUFFERDATAPROC, BufferData, glBufferData)                                        \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData, glBufferSubData)                               \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus, glCheckFramebufferStatus)    \
    X(PFNGLCLEARPROC, Clear, glClear)                                                       \
    X(PFNGLCLEARCOLORPROC, ClearColor, glClearColor)                                        \
    X(PFNGLCLEARSTENCILPROC, ClearStencil, glClearStencil)                                  \
    X(PFNGLCOLORMASKPROC, ColorMask, glColorMask)                                           \
    X(PFNGLCOMPILESHADERPROC, CompileShader, glCompileShader)                               \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram, glCreateProgram)                               \
    X(PFNGLCREATESHADERPROC, CreateShader, glCreateShader)                                  \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, glDeleteBuffers)                               \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers, glDeleteFramebuffers)                \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram, glDeleteProgram)                               \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers, glDeleteRenderbuffers)             \
    X(PFNGLDELETESHADERPROC, DeleteShader, glDeleteShader)                                  \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures, glDeleteTextures)                            \
    X(PFNGLDEPTHMASKPROC, DepthMask, glDepthMask)                                           \
    X(PFNGLDISABLEPROC, Disable, glDisable)                                                 \
    X(PFNGLDRAWARRAYSPROC, DrawArrays, glDrawArrays)                                        \
    X(PFNGLDRAWELEMENTSPROC, DrawElements, glDrawElements)                                  \
    X(PFNGLENABLEPROC, Enable, glEnable)                                                    \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray, glEnableVertexAttribArray) \
    X(PFNGLFINISHPROC, Finish, glFinish)                                                    \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer, glFramebufferRenderbuffer) \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D, glFramebufferTexture2D)          \
    X(PFNGLGENBUFFERSPROC, GenBuffers, glGenBuffers)                                        \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers, glGenFramebuffers)                         \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers, glGenRenderbuffers)                      \
    X(PFNGLGENTEXTURESPROC, GenTextures, glGenTextures)                                     \
    X(PFNGLGETERRORPROC, GetError, glGetError)                                              \
    X(PFNGLGETINTEGERVPROC, GetIntegerv, glGetIntegerv)                                     \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, glGetProgramInfoLog)                   \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv, glGetProgramiv)                                  \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, glGetShaderInfoLog)                      \
    X(PFNGLGETSHADERIVPROC, GetShaderiv, glGetShaderiv)                                     \
    X(PFNGLGETSTRINGPROC, GetString, glGetString)                                           \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, glGetUniformLocation)                \
    X(PFNGLLINKPROGRAMPROC, LinkProgram, glLinkProgram)                                     \
    X(PFNGLPIXELSTOREIPROC, PixelStorei, glPixelStorei)                                     \
    X(PFNGLREADPIXELSPROC, ReadPixels, glReadPixels)                                        \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage, glRenderbufferStorage)             \
    X(PFNGLSHADERSOURCEPROC, ShaderSource, glShaderSource)                                  \
    X(PFNGLSTENCILFUNCPROC, StencilFunc, glStencilFunc)                                     \
    X(PFNGLSTENCILMASKPROC, StencilMask, glStencilMask)                                     \
    X(PFNGLSTENCILOPPROC, StencilOp, glStencilOp)                                           \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D, glTexImage2D)                                        \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri, glTexParameteri)                               \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D, glTexSubImage2D)                               \
    X(PFNGLUNIFORM1FPROC, Uniform1f, glUniform1f)                                           \
    X(PFNGLUNIFORM1IPROC, Uniform1i, glUniform1i)                                           \
    X(PFNGLUNIFORM4FPROC, Uniform4f, glUniform4f)                                           \
    X(PFNGLUSEPROGRAMPROC, UseProgram, glUseProgram)                                        \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer, glVertexAttribPointer)             \
    X(PFNGLSCISSORPROC, Scissor, glScissor)                                                 \
    X(PFNGLVIEWPORTPROC, Viewport, glViewport)

// One table per context. Call as gl.DrawElements(...).
struct GLFunctions {
// The null default marks an entry that is not resolved yet. When the first load() on a table
// fails, the rows before the missing one are set and the rest stay null, so the table must not be
// used for drawing after a false return; calling a null member is undefined behaviour.
#define WH_GL_DECLARE(type, member, name) type member = nullptr;
    // One pointer member per row. They can be called through a const GLFunctions&, which is how
    // the shader, offscreen and read-back code take the table; only load() and the setting of
    // desktop need it mutable.
    WH_GL_FUNCTIONS(WH_GL_DECLARE)
#undef WH_GL_DECLARE

    // A desktop GL compatibility context rather than GL ES: quads can then be drawn as GL_QUADS.
    // Set by whoever made the context.
    bool desktop = false;

    using ProcLoader = void* (*)(const char* name);
    // Resolves every entry with the context current; false and one "GL: ..." line naming the first
    // missing function.
    bool load(ProcLoader loader);
    // Searches the space-separated GL_EXTENSIONS string of the current context, so it needs
    // GetString resolved first; without it, or with a null or empty name, the answer is false. A
    // hit counts only between spaces or the ends of the string: looking for GL_EXT_texture in
    // "GL_EXT_texture3D GL_EXT_texture", the first hit is followed by '3' and refused, and the
    // search goes on to the second. Nothing is cached, so each call fetches and scans the string
    // again; keep it to setup work.
    bool hasExtension(const char* name) const;
};

}  // namespace desktop
}  // namespace engine
