// Flat cinema screen: the main texture, unlit. _Layout 0: one picture for both eyes;
// 1: side by side, left half for the left eye; 2: top and bottom, top half for the left eye.
uniform sampler2D _MainTex;
#pragma vorn picture _MainTex
uniform float _Layout = 0.0;

#ifdef VERTEX
out vec2 uv;
void main() {
  uv = vorn_UV;
  if (_Layout > 1.5) {
    uv.y = 0.5 * uv.y + 0.5 * float(1 - vorn_EyeIndex);
  } else if (_Layout > 0.5) {
    uv.x = 0.5 * uv.x + 0.5 * float(vorn_EyeIndex);
  }
  gl_Position = vorn_MatrixVP * vorn_ObjectToWorld * vec4(vorn_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = vec4(vorn_Sample_MainTex(vorn_ImageUV(uv)).rgb, 1.0); }
#endif
