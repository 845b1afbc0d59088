// Glyphs: the font atlas gives coverage in alpha; colour from the vertices and _Color. As the
// engine's own text shader, it ignores depth: a text mesh shows over whatever is in front of
// it (a label on its plate, even when the plate turns towards the viewer ahead of it).
#pragma vorn blend SrcAlpha OneMinusSrcAlpha
#pragma vorn zwrite off
#pragma vorn ztest Always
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
// The atlas is addressed directly (its rows are laid out by the renderer, not a picture).
void main() { fragColor = vec4(color.rgb, color.a * texture(_MainTex, uv).a); }
#endif
