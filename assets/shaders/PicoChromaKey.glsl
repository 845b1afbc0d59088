// A video shot against a blue screen, drawn with the screen made transparent. A pixel is
// screen by how far its blue stands above its red and green relative to its brightness, so a
// screen lit unevenly (a hot spot, dark corners, the person's shadow on it) keys as one colour;
// a pixel whose blue excess is tiny (black hair, dark cloth) is never screen. The figure's edge
// fades out over _Softness and over its neighbouring texels, and blue spill (blue above the larger of red and green, thrown on
// the figure by the lit screen) is taken out of what stays. The picture is mono: both eyes see
// the same, keyed alike.
#pragma vorn blend SrcAlpha OneMinusSrcAlpha
#pragma vorn zwrite off
#pragma vorn cull Off
uniform sampler2D _MainTex;
#pragma vorn picture _MainTex
// How purely blue (0 grey, 1 pure blue) a pixel must be to start showing through, and over
// how much more it becomes fully transparent.
uniform float _Threshold = 0.15;
uniform float _Softness = 0.2;
// Blue excess (blue minus the larger of red and green) below which nothing is keyed.
uniform float _MinimumBlue = 0.06;
// Share of the blue spill taken out of the figure, 0 to 1.
uniform float _Spill = 1.0;

#ifdef VERTEX
out vec2 uv;
void main() {
  uv = vorn_UV;
  gl_Position = vorn_MatrixVP * vorn_ObjectToWorld * vec4(vorn_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 uv;
out vec4 fragColor;
// How much of a screen pixel this is, 0 to 1.
float Screen(vec3 c) {
  float excess = c.b - max(c.r, c.g);
  float purity = excess / max(c.b, 1e-3);
  return smoothstep(_Threshold, _Threshold + _Softness, purity) * smoothstep(0.5 * _MinimumBlue, _MinimumBlue, excess);
}
float ScreenAt(vec2 at) { return Screen(vorn_Sample_MainTex(vorn_ImageUV(at)).rgb); }
void main() {
  vec4 c = vorn_Sample_MainTex(vorn_ImageUV(uv));
  // The matte is averaged with the four diagonal texels: the outline fades over about two
  // texels instead of stepping, and single grainy texels neither punch holes nor stay behind.
  vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
  float screen = 0.4 * Screen(c.rgb) + 0.15 * (ScreenAt(uv + texel) + ScreenAt(uv - texel) +
                                               ScreenAt(uv + vec2(texel.x, -texel.y)) +
                                               ScreenAt(uv + vec2(-texel.x, texel.y)));
  float others = max(c.r, c.g);
  vec3 rgb = vec3(c.r, c.g, mix(c.b, min(c.b, others), _Spill));
  fragColor = vec4(rgb, c.a * (1.0 - screen));
}
#endif
