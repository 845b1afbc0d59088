// The breathing guide: _Color with its alpha as opacity, blended over what is behind.
#pragma vorn blend SrcAlpha OneMinusSrcAlpha
#pragma vorn zwrite off
uniform vec4 _Color = vec4(1.0);

#ifdef VERTEX
void main() { gl_Position = vorn_MatrixVP * vorn_ObjectToWorld * vec4(vorn_Position, 1.0); }
#endif

#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
