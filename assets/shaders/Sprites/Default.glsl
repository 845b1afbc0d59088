// Texture times vertex colour times _Color, alpha-blended, both faces.
#pragma vorn blend SrcAlpha OneMinusSrcAlpha
#pragma vorn zwrite off
#pragma vorn cull Off
uniform sampler2D _MainTex;
uniform vec4 _Color = vec4(1.0);

#ifdef VERTEX
out vec4 color;
out vec2 uv;
void main() {
  color = vorn_Color * _Color;
  uv = vorn_UV;
  gl_Position = vorn_MatrixVP * vorn_ObjectToWorld * vec4(vorn_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec4 color;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, vorn_ImageUV(uv)) * color; }
#endif
