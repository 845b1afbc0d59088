// Glyphs: the font atlas gives coverage in alpha and, in its colour, how near the ink a texel lies
// (1 on it, 0 from _GlyphHaloReach texels away); colour from the vertices and _Color. As the engine's
// own text shader, it ignores depth: a text mesh shows over whatever is in front of it (a label
// on its plate, even when the plate turns towards the viewer ahead of it).
//
// Light text gets a thin dark halo, so it stays readable over a bright picture: _OutlineWidth em
// wide and never under a pixel, so the smallest text keeps it too. The first pass draws the halo
// of the whole text, the second the glyphs over it, so no letter's halo covers its neighbour.
// Over a dark background the halo does not show; text no lighter than the halo gets none.
#pragma vorn blend SrcAlpha OneMinusSrcAlpha
#pragma vorn zwrite off
#pragma vorn ztest Always
#pragma vorn cull Off
#pragma vorn passes 2
uniform sampler2D _MainTex;
uniform vec4 _Color = vec4(1.0);
uniform vec4 _OutlineColor = vec4(0.0, 0.0, 0.0, 1.0);
uniform float _OutlineWidth = 0.06;
uniform float _GlyphTexelsPerEm = 0.0;
uniform float _GlyphHaloReach = 0.0;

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
const float kMinimumPixels = 1.0;
float Luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
// The atlas is addressed directly (its rows are laid out by the renderer, not a picture).
void main() {
  vec2 dx = dFdx(uv), dy = dFdy(uv);
  if (vorn_Pass == 1) {
    // Four samples spread over the pixel, each filtered for a quarter of it: strokes thinner
    // than a pixel keep their weight and stay sharp where one filtered sample would smear them.
    float coverage = 0.25 * (textureGrad(_MainTex, uv - 0.125 * dx - 0.375 * dy, 0.5 * dx, 0.5 * dy).a +
                             textureGrad(_MainTex, uv + 0.375 * dx - 0.125 * dy, 0.5 * dx, 0.5 * dy).a +
                             textureGrad(_MainTex, uv + 0.125 * dx + 0.375 * dy, 0.5 * dx, 0.5 * dy).a +
                             textureGrad(_MainTex, uv - 0.375 * dx + 0.125 * dy, 0.5 * dx, 0.5 * dy).a);
    fragColor = vec4(color.rgb, color.a * coverage);
    return;
  }
  vec4 glyph = textureGrad(_MainTex, uv, dx, dy);
  // Atlas texels per screen pixel here: the halo's least width and its edge's softness.
  vec2 size = vec2(textureSize(_MainTex, 0));
  float perPixel = max(0.5 * (length(dx * size) + length(dy * size)), 1e-4);
  float radius = min(max(_OutlineWidth * _GlyphTexelsPerEm, kMinimumPixels * perPixel), _GlyphHaloReach - 0.5 * perPixel);
  float distance = (1.0 - glyph.r) * _GlyphHaloReach;
  float ring = 1.0 - smoothstep(radius - 0.5 * perPixel, radius + 0.5 * perPixel, distance);
  float halo = _GlyphHaloReach > 0.0 && radius > 0.0 ? max(glyph.a, ring) : 0.0;
  float contrast = clamp(4.0 * (Luma(color.rgb) - Luma(_OutlineColor.rgb)), 0.0, 1.0);
  float alpha = halo * contrast * _OutlineColor.a * color.a;
  if (alpha <= 0.0) discard;
  fragColor = vec4(_OutlineColor.rgb, alpha);
}
#endif
