// A video shot against a blue screen, drawn with the screen made transparent. A pixel is
// screen by how far its blue stands above its red and green relative to its brightness, so a
// screen lit unevenly (a hot spot, dark corners, the person's shadow on it) keys as one colour;
// a pixel whose blue excess is tiny (black hair, dark cloth) is never screen. The figure's edge
// fades out over _Softness, and blue spill (blue above the larger of red and green, thrown on
// the figure by the lit screen) is taken out of what stays. The picture is mono: both eyes see
// the same, keyed alike.
#pragma vorn blend SrcAlpha OneMinusSrcAlpha
#pragma vorn zwrite off
#pragma vorn cull Off
uniform sampler2D _MainTex;
// How purely blue (0 grey, 1 pure blue) a pixel must be to start showing through, and over
// how much more it becomes fully transparent.
uniform float _Threshold = 0.25;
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
void main() {
  vec4 c = texture(_MainTex, vorn_ImageUV(uv));
  float others = max(c.r, c.g);
  float excess = c.b - others;
  float purity = excess / max(c.b, 1e-3);
  float screen = smoothstep(_Threshold, _Threshold + _Softness, purity) *
                 smoothstep(0.5 * _MinimumBlue, _MinimumBlue, excess);
  vec3 rgb = vec3(c.r, c.g, mix(c.b, min(c.b, others), _Spill));
  fragColor = vec4(rgb, c.a * (1.0 - screen));
}
#endif
