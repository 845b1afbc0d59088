// Simply lit: one fixed sun from above and in front, plus ambient light, on _Color and _MainTex.
uniform sampler2D _MainTex;
uniform vec4 _Color = vec4(1.0);

#ifdef VERTEX
out vec3 normal;
out vec2 uv;
void main() {
  normal = vorn_NormalToWorld * vorn_Normal;
  uv = vorn_UV;
  gl_Position = vorn_MatrixVP * vorn_ObjectToWorld * vec4(vorn_Position, 1.0);
}
#endif

#ifdef FRAGMENT
in vec3 normal;
in vec2 uv;
out vec4 fragColor;
const vec3 toSun = normalize(vec3(-0.3, 0.8, -0.5));
void main() {
  float light = 0.4 + 0.6 * max(dot(normalize(normal), toSun), 0.0);
  vec4 albedo = texture(_MainTex, vorn_ImageUV(uv)) * _Color;
  fragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
