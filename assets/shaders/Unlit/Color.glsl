// Unlit, one colour, opaque.
uniform vec4 _Color = vec4(1.0);

#ifdef VERTEX
void main() { gl_Position = vorn_MatrixVP * vorn_ObjectToWorld * vec4(vorn_Position, 1.0); }
#endif

#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
