// A video filmed against blue: the main texture with the blue made transparent. Pixels whose
// chroma (Cb, Cr) lies within _Threshold of the key colour's vanish, fading out over
// _Softness; blue spill on the edges is pulled down. The picture is mono: both eyes see it.
#pragma vorn blend SrcAlpha OneMinusSrcAlpha
#pragma vorn zwrite off
#pragma vorn cull Off
uniform sampler2D _MainTex;
uniform vec4 _KeyColor = vec4(0.0, 0.0, 1.0, 1.0);
uniform float _Threshold = 0.3;
uniform float _Softness = 0.1;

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
vec2 Chroma(vec3 c) {
  return vec2(-0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b, 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b);
}
void main() {
  vec4 c = texture(_MainTex, vorn_ImageUV(uv));
  float distance = length(Chroma(c.rgb) - Chroma(_KeyColor.rgb));
  float alpha = smoothstep(_Threshold, _Threshold + _Softness, distance);
  vec3 rgb = vec3(c.r, c.g, min(c.b, max(c.r, c.g)));
  fragColor = vec4(mix(c.rgb, rgb, 1.0 - alpha), c.a * alpha);
}
#endif
