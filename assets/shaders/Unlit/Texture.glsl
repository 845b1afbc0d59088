// Unlit, the main texture as it is, opaque.
uniform sampler2D _MainTex;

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
void main() { fragColor = vec4(texture(_MainTex, vorn_ImageUV(uv)).rgb, 1.0); }
#endif
