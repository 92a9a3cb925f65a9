// Pass 1 of the CRT look (app/picture/crt_look.h): along each scan line.
// Drawn into a float target one texel per output column and scan line:
// the light of the line's source pixels under the column's taps.
uniform sampler2D frame;       // the frame as it came, line 0 in texel row 0
uniform sampler2D columnTaps;  // one row per output column: first source pixel, then the weights
uniform float monitorGamma;
out vec4 light;

void main() {
  ivec2 at = ivec2(gl_FragCoord.xy);  // output column, scan line
  int taps = textureSize(columnTaps, 0).x - 1;
  int first = int(texelFetch(columnTaps, ivec2(0, at.x), 0).r);
  vec3 sum = vec3(0.0);
  for (int i = 0; i < taps; ++i) {
    float weight = texelFetch(columnTaps, ivec2(1 + i, at.x), 0).r;
    sum += weight * pow(texelFetch(frame, ivec2(first + i, at.y), 0).rgb, vec3(monitorGamma));
  }
  light = vec4(sum, 1.0);
}
