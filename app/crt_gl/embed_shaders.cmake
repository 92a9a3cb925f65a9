# Writes the shaders into a C++ source of string constants, as the window
# compiles them. Run as
#   cmake -DSOURCE_DIR=... -DOUTPUT=crt_shaders.cpp -P embed_shaders.cmake
set(text "// Made from app/crt_gl/*.vert, *.frag by embed_shaders.cmake.\n#include \"app/crt_gl/crt_shaders.h\"\n\n")
string(APPEND text "namespace velkor {\n\n")
foreach(pair "kCrtQuadShader;crt_quad.vert" "kCrtAlongShader;crt_along.frag" "kCrtDownShader;crt_down.frag")
  list(GET pair 0 name)
  list(GET pair 1 file)
  file(READ ${SOURCE_DIR}/${file} source)
  string(APPEND text "const char* const ${name} = R\"glsl(${source})glsl\";\n")
endforeach()
string(APPEND text "\n}  // namespace velkor\n")
file(WRITE ${OUTPUT}.part "${text}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
