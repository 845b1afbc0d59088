// Instrument traces, lines and plates: unlit in the material colour, seen from both sides.
#pragma vorn blend SrcAlpha OneMinusSrcAlpha
#pragma vorn cull Off
uniform vec4 _Color = vec4(1.0);

#ifdef VERTEX
out vec4 color;
void main() {
  color = vorn_Color * _Color;
  gl_Position = vorn_MatrixVP * vorn_ObjectToWorld * vec4(vorn_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec4 color;
out vec4 fragColor;
void main() { fragColor = color; }
#endif
