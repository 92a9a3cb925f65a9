// Pass 2 of the CRT look (app/picture/crt_look.h): down each column, into
// the picture's rectangle of the screen. Each row takes the light of nearby
// scan lines through the beam's profile, narrow on a dark line and wide on a
// bright one, then the grille's stripe and the display's encoding.
uniform sampler2D along;     // pass 1: output column, scan line
uniform sampler2D lineTaps;  // one row per output row: first line, the narrow weights, the wide weights
uniform ivec2 origin;        // the picture's lower left corner in the target
uniform int rows;            // the picture's height
uniform int stripeWidth;
uniform float maskDim;
uniform float maskGain;
uniform float displayGamma;
out vec4 colour;

void main() {
  ivec2 at = ivec2(gl_FragCoord.xy) - origin;
  int row = rows - 1 - at.y;  // counted from the top
  int taps = (textureSize(lineTaps, 0).x - 1) / 2;
  int first = int(texelFetch(lineTaps, ivec2(0, row), 0).r);
  vec3 sum = vec3(0.0);
  for (int i = 0; i < taps; ++i) {
    float narrow = texelFetch(lineTaps, ivec2(1 + i, row), 0).r;
    float wide = texelFetch(lineTaps, ivec2(1 + taps + i, row), 0).r;
    vec3 h = texelFetch(along, ivec2(at.x, first + i), 0).rgb;
    sum += h * (narrow + (wide - narrow) * h);
  }
  int stripe = (at.x / stripeWidth) % 3;
  vec3 mask = vec3(maskDim);
  mask[stripe] = 1.0;
  colour = vec4(pow(clamp(sum * (maskGain * mask), 0.0, 1.0), vec3(1.0 / displayGamma)), 1.0);
}
