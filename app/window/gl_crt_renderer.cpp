#include "app/window/gl_crt_renderer.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "app/crt_gl/crt_shaders.h"
#include "app/picture/changed_rows.h"

namespace velkor {

// The OpenGL functions the renderer calls, looked up through SDL.
#define VELKOR_GL_FUNCTIONS(X)                               \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                   \
  X(PFNGLATTACHSHADERPROC, AttachShader)                     \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)               \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                       \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)               \
  X(PFNGLBLENDFUNCPROC, BlendFunc)                           \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus) \
  X(PFNGLCLEARPROC, Clear)                                   \
  X(PFNGLCLEARCOLORPROC, ClearColor)                         \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                   \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                   \
  X(PFNGLCREATESHADERPROC, CreateShader)                     \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)         \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                   \
  X(PFNGLDELETESHADERPROC, DeleteShader)                     \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                 \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)         \
  X(PFNGLDISABLEPROC, Disable)                               \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                         \
  X(PFNGLENABLEPROC, Enable)                                 \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)     \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)               \
  X(PFNGLGENTEXTURESPROC, GenTextures)                       \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)               \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)           \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                     \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)             \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                       \
  X(PFNGLGETSTRINGPROC, GetString)                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)         \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                       \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                       \
  X(PFNGLSCISSORPROC, Scissor)                               \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                     \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                         \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                   \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                   \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                           \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                           \
  X(PFNGLUNIFORM2IPROC, Uniform2i)                           \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                         \
  X(PFNGLVIEWPORTPROC, Viewport)

namespace {

constexpr int kGlMajor = 3;
constexpr int kGlMinor = 3;
constexpr const char* kDesktopVersion = "#version 330 core\n";
// Texture units of the passes' inputs.
constexpr int kPictureUnit = 0;
constexpr int kTapsUnit = 1;

// An image laid over (window_overlay) into its place, which the viewport
// covers, blended over the picture.
constexpr const char* kBarShader = R"(uniform sampler2D bar;
uniform ivec2 origin;  // the bar's lower left corner in the target
out vec4 colour;

void main() {
  ivec2 at = ivec2(gl_FragCoord.xy) - origin;
  colour = texelFetch(bar, ivec2(at.x, textureSize(bar, 0).y - 1 - at.y), 0);
}
)";

}  // namespace

struct GlCrtRenderer::Gl {
#define VELKOR_GL_MEMBER(type, name) type name = nullptr;
  VELKOR_GL_FUNCTIONS(VELKOR_GL_MEMBER)
#undef VELKOR_GL_MEMBER

  GLuint along = 0;  // programs
  GLuint down = 0;
  GLuint bar = 0;
  GLuint vertexArray = 0;
  GLuint frame = 0;  // textures
  GLuint columnTaps = 0;
  GLuint lineTaps = 0;
  GLuint alongLight = 0;
  GLuint barImage = 0;
  GLuint alongTarget = 0;  // framebuffer of alongLight
  // What the textures hold.
  int sourceWidth = 0;
  int sourceHeight = 0;
  int pictureWidth = 0;
  int pictureHeight = 0;
  ChangedRows changedLines;  // against the frame in the texture
};

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

GLuint compile(GlCrtRenderer::Gl& gl, GLenum kind, const char* source) {
  const GLuint shader = gl.CreateShader(kind);
  const char* parts[] = {kDesktopVersion, source};
  gl.ShaderSource(shader, 2, parts, nullptr);
  gl.CompileShader(shader);
  GLint compiled = GL_FALSE;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    char log[512] = {};
    gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    gl.DeleteShader(shader);
    fail(std::string("the CRT shader does not compile: ") + std::strtok(log, "\n"));
  }
  return shader;
}

GLuint link(GlCrtRenderer::Gl& gl, const char* fragmentSource) {
  const GLuint vertex = compile(gl, GL_VERTEX_SHADER, kCrtQuadShader);
  const GLuint fragment = compile(gl, GL_FRAGMENT_SHADER, fragmentSource);
  const GLuint program = gl.CreateProgram();
  gl.AttachShader(program, vertex);
  gl.AttachShader(program, fragment);
  gl.LinkProgram(program);
  gl.DeleteShader(vertex);
  gl.DeleteShader(fragment);
  GLint linked = GL_FALSE;
  gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    char log[512] = {};
    gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
    gl.DeleteProgram(program);
    fail(std::string("the CRT shaders do not link: ") + std::strtok(log, "\n"));
  }
  return program;
}

// A texture read with texelFetch only.
GLuint makeTexture(GlCrtRenderer::Gl& gl) {
  GLuint texture = 0;
  gl.GenTextures(1, &texture);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

// A table of the taps into a one-channel float texture.
void uploadTable(GlCrtRenderer::Gl& gl, GLuint texture, const CrtShaderTable& table) {
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R32F, table.width, table.height, 0, GL_RED, GL_FLOAT, table.values.data());
}

}  // namespace

GlCrtRenderer::GlCrtRenderer(SDL_Window* window) : window_(window), gl_(std::make_unique<Gl>()) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGlMajor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGlMinor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  context_ = SDL_GL_CreateContext(window_);
  // An SDL renderer made later asks for the context it wants.
  SDL_GL_ResetAttributes();
  if (context_ == nullptr) fail(SDL_GetError());
  Gl& gl = *gl_;
  try {
#define VELKOR_GL_LOAD(type, name)                                     \
  gl.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
  if (gl.name == nullptr) fail("the driver lacks gl" #name);
    VELKOR_GL_FUNCTIONS(VELKOR_GL_LOAD)
#undef VELKOR_GL_LOAD
    gl.along = link(gl, kCrtAlongShader);
    gl.down = link(gl, kCrtDownShader);
    gl.bar = link(gl, kBarShader);
  } catch (...) {
    SDL_GL_DeleteContext(context_);
    throw;
  }
  gl.GenVertexArrays(1, &gl.vertexArray);
  gl.frame = makeTexture(gl);
  gl.columnTaps = makeTexture(gl);
  gl.lineTaps = makeTexture(gl);
  gl.alongLight = makeTexture(gl);
  gl.barImage = makeTexture(gl);
  gl.GenFramebuffers(1, &gl.alongTarget);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);

  gl.UseProgram(gl.along);
  gl.Uniform1i(gl.GetUniformLocation(gl.along, "frame"), kPictureUnit);
  gl.Uniform1i(gl.GetUniformLocation(gl.along, "columnTaps"), kTapsUnit);
  gl.Uniform1f(gl.GetUniformLocation(gl.along, "monitorGamma"), kCrtMonitorGamma);
  gl.UseProgram(gl.down);
  gl.Uniform1i(gl.GetUniformLocation(gl.down, "along"), kPictureUnit);
  gl.Uniform1i(gl.GetUniformLocation(gl.down, "lineTaps"), kTapsUnit);
  gl.Uniform1f(gl.GetUniformLocation(gl.down, "maskDim"), kCrtMaskDim);
  gl.Uniform1f(gl.GetUniformLocation(gl.down, "maskGain"), crtMaskGain());
  gl.Uniform1f(gl.GetUniformLocation(gl.down, "displayGamma"), kCrtDisplayGamma);
  gl.UseProgram(gl.bar);
  gl.Uniform1i(gl.GetUniformLocation(gl.bar, "bar"), kPictureUnit);
  setVsync(false);
}

GlCrtRenderer::~GlCrtRenderer() {
  Gl& gl = *gl_;
  SDL_GL_MakeCurrent(window_, context_);
  gl.DeleteFramebuffers(1, &gl.alongTarget);
  const GLuint textures[] = {gl.frame, gl.columnTaps, gl.lineTaps, gl.alongLight, gl.barImage};
  gl.DeleteTextures(5, textures);
  gl.DeleteVertexArrays(1, &gl.vertexArray);
  gl.DeleteProgram(gl.along);
  gl.DeleteProgram(gl.down);
  gl.DeleteProgram(gl.bar);
  SDL_GL_DeleteContext(context_);
}

void GlCrtRenderer::setVsync(bool on) {
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(on ? 1 : 0);
}

std::string GlCrtRenderer::rendererName() const {
  SDL_GL_MakeCurrent(window_, context_);
  const GLubyte* name = gl_->GetString(GL_RENDERER);
  return name != nullptr ? reinterpret_cast<const char*>(name) : "unknown";
}

void GlCrtRenderer::makeTables(const Frame& frame, PictureRect fit) {
  Gl& gl = *gl_;
  const auto sourceWidth = static_cast<int>(frame.width);
  const auto sourceHeight = static_cast<int>(frame.height);
  if (sourceWidth != gl.sourceWidth || sourceHeight != gl.sourceHeight) {
    gl.BindTexture(GL_TEXTURE_2D, gl.frame);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sourceWidth, sourceHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                  nullptr);
  }
  if (sourceWidth != gl.sourceWidth || fit.width != gl.pictureWidth) {
    uploadTable(gl, gl.columnTaps, crtColumnTable(fit.width, sourceWidth));
  }
  if (sourceHeight != gl.sourceHeight || fit.height != gl.pictureHeight) {
    uploadTable(gl, gl.lineTaps, crtLineTable(fit.height, sourceHeight));
  }
  if (fit.width != gl.pictureWidth || sourceHeight != gl.sourceHeight) {
    gl.BindTexture(GL_TEXTURE_2D, gl.alongLight);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, fit.width, sourceHeight, 0, GL_RGBA, GL_FLOAT, nullptr);
    gl.BindFramebuffer(GL_FRAMEBUFFER, gl.alongTarget);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl.alongLight, 0);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      fail("OpenGL cannot draw into a float texture");
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  gl.UseProgram(gl.down);
  gl.Uniform1i(gl.GetUniformLocation(gl.down, "stripeWidth"), crtStripeWidth(fit.width));
  gl.Uniform1i(gl.GetUniformLocation(gl.down, "rows"), fit.height);
  gl.sourceWidth = sourceWidth;
  gl.sourceHeight = sourceHeight;
  gl.pictureWidth = fit.width;
  gl.pictureHeight = fit.height;
  gl.changedLines.forget();
}

PictureSize GlCrtRenderer::outputSize() {
  PictureSize size;
  SDL_GL_GetDrawableSize(window_, &size.width, &size.height);
  return size;
}

bool GlCrtRenderer::show(const Frame& frame, PictureRect fit, Overlays overlays) {
  if (SDL_GL_MakeCurrent(window_, context_) != 0) fail(std::string("cannot draw with OpenGL: ") + SDL_GetError());
  Gl& gl = *gl_;
  int drawableWidth = 0;
  int drawableHeight = 0;
  SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
  gl.BindVertexArray(gl.vertexArray);
  gl.Disable(GL_SCISSOR_TEST);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.Viewport(0, 0, drawableWidth, drawableHeight);
  gl.ClearColor(0, 0, 0, 1);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  if (fit.width <= 0 || fit.height <= 0) {
    SDL_GL_SwapWindow(window_);
    return true;
  }
  if (static_cast<int>(frame.width) != gl.sourceWidth || static_cast<int>(frame.height) != gl.sourceHeight ||
      fit.width != gl.pictureWidth || fit.height != gl.pictureHeight) {
    makeTables(frame, fit);
  }

  // Only the lines from the first to the last that changed go up and along again.
  const std::size_t width = frame.width;
  gl.changedLines.compare(frame);
  const int top = gl.changedLines.first();
  const int bottom = gl.changedLines.end();
  if (top < bottom) {
    gl.ActiveTexture(GL_TEXTURE0 + kPictureUnit);
    gl.BindTexture(GL_TEXTURE_2D, gl.frame);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, top, static_cast<GLsizei>(width), bottom - top, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, &frame.pixels[static_cast<std::size_t>(top) * width]);
    gl.ActiveTexture(GL_TEXTURE0 + kTapsUnit);
    gl.BindTexture(GL_TEXTURE_2D, gl.columnTaps);
    gl.BindFramebuffer(GL_FRAMEBUFFER, gl.alongTarget);
    gl.Viewport(0, 0, fit.width, static_cast<GLsizei>(frame.height));
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(0, top, fit.width, bottom - top);
    gl.UseProgram(gl.along);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  const int lowerLeft = drawableHeight - fit.y - fit.height;
  gl.ActiveTexture(GL_TEXTURE0 + kPictureUnit);
  gl.BindTexture(GL_TEXTURE_2D, gl.alongLight);
  gl.ActiveTexture(GL_TEXTURE0 + kTapsUnit);
  gl.BindTexture(GL_TEXTURE_2D, gl.lineTaps);
  gl.UseProgram(gl.down);
  gl.Uniform2i(gl.GetUniformLocation(gl.down, "origin"), fit.x, lowerLeft);
  gl.Viewport(fit.x, lowerLeft, fit.width, fit.height);
  gl.DrawArrays(GL_TRIANGLES, 0, 3);
  for (const WindowOverlay* overlay : overlays) {
    if (overlay->place.width > 0 && overlay->place.height > 0) drawOverlay(*overlay, drawableHeight);
  }
  SDL_GL_SwapWindow(window_);
  return true;
}

void GlCrtRenderer::drawOverlay(const WindowOverlay& overlay, int drawableHeight) {
  Gl& gl = *gl_;
  const PictureRect& place = overlay.place;
  gl.ActiveTexture(GL_TEXTURE0 + kPictureUnit);
  gl.BindTexture(GL_TEXTURE_2D, gl.barImage);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, place.width, place.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                overlay.pixels.data());
  const int lowerLeft = drawableHeight - place.y - place.height;
  gl.UseProgram(gl.bar);
  gl.Uniform2i(gl.GetUniformLocation(gl.bar, "origin"), place.x, lowerLeft);
  gl.Viewport(place.x, lowerLeft, place.width, place.height);
  gl.Enable(GL_BLEND);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.DrawArrays(GL_TRIANGLES, 0, 3);
  gl.Disable(GL_BLEND);
}

}  // namespace velkor
