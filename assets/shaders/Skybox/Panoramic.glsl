// Panoramic sky from a latitude-longitude picture (the six-frame cube layout is not drawn).
//
// Unrotated, the picture's centre lies along +x and its top straight up; _Rotation (degrees)
// turns the picture about the vertical axis, +90 bringing the centre straight ahead (+z).
// _ImageType 0: the picture covers the full circle; 1: it covers the half circle around its
// centre, and behind is black, or the mirrored front with _MirrorOnBack 1.
// _Layout 0: one picture for both eyes; 1: side by side, left half for the left eye;
// 2: top and bottom, top half for the left eye.
#pragma vorn zwrite off
#pragma vorn ztest Always
#pragma vorn cull Off
uniform sampler2D _MainTex;
#pragma vorn picture _MainTex
uniform float _Rotation = 0.0;
uniform float _Mapping = 1.0;
uniform float _ImageType = 0.0;
uniform float _MirrorOnBack = 0.0;
uniform float _Layout = 0.0;

#ifdef VERTEX
out vec2 clip;
void main() {
  // One triangle covering the screen.
  clip = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(clip, 1.0, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 clip;
out vec4 fragColor;
const float PI = 3.14159265358979;
void main() {
  vec3 d = normalize((vorn_ClipToWorldDirection * vec4(clip, 1.0, 1.0)).xyz);
  float a = -radians(_Rotation);
  vec3 t = vec3(d.x * cos(a) - d.z * sin(a), d.y, d.x * sin(a) + d.z * cos(a));
  float longitude = atan(t.z, t.x);  // 0 at the picture's centre, growing to the left
  float u;
  if (_ImageType > 0.5) {
    if (abs(longitude) > 0.5 * PI) {
      if (_MirrorOnBack < 0.5) {
        fragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
      }
      longitude = (longitude > 0.0 ? PI : -PI) - longitude;
    }
    u = 0.5 - longitude / PI;
  } else {
    u = 0.5 - longitude / (2.0 * PI);
  }
  float v = 1.0 - acos(clamp(t.y, -1.0, 1.0)) / PI;
  if (_Layout > 1.5) {
    v = 0.5 * v + 0.5 * float(1 - vorn_EyeIndex);
  } else if (_Layout > 0.5) {
    u = 0.5 * u + 0.5 * float(vorn_EyeIndex);
  }
  // The seam at the back would pick a coarse mip level across it; sample the base level.
  fragColor = vec4(vorn_SampleLod_MainTex(vorn_ImageUV(vec2(u, v)), 0.0).rgb, 1.0);
}
#endif
