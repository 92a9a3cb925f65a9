// The CRT look's shaders, GLSL without a #version line: each host puts its
// own first, "#version 330 core" for OpenGL 3.3 or "#version 300 es" with
// highp precision for WebGL 2, the language both read alike. The arithmetic
// is that of app/picture/crt_look.h, with its tables in textures and its
// constants in uniforms.
#pragma once

namespace velkor {

extern const char* const kCrtQuadShader;   // the vertex shader of both passes
extern const char* const kCrtAlongShader;  // pass 1
extern const char* const kCrtDownShader;   // pass 2

}  // namespace velkor
