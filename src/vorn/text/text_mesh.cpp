#include "vorn/text/text_mesh.hpp"

#include "vorn/core/node.hpp"
#include "vorn/render/mesh_filter.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/text/fonts.hpp"

namespace vorn {

TextMesh::TextMesh() : mesh_(std::make_unique<Mesh>("Text")) { mesh_->MarkDynamic(); }

TextMesh::~TextMesh() {
  if (queued_) queuedOn_->CancelFrameEndWork(*this);
}

template <class T>
static bool Assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

void TextMesh::SetText(std::string_view text) {
  if (text_ == text) return;
  text_.assign(text);
  LayoutChanged();
}
void TextMesh::SetFont(Font* font) {
  if (font_ == Handle<Font>(font)) return;
  font_ = font;
  LayoutChanged();
}
void TextMesh::SetFontSize(int size) {
  if (Assign(fontSize_, size)) LayoutChanged();
}
void TextMesh::SetCharacterSize(float size) {
  if (Assign(characterSize_, size)) LayoutChanged();
}
void TextMesh::SetAnchor(TextAnchor anchor) {
  if (Assign(anchor_, anchor)) Changed();
}
void TextMesh::SetAlignment(TextAlignment alignment) {
  if (Assign(alignment_, alignment)) LayoutChanged();
}
void TextMesh::SetFontStyle(FontStyle style) {
  if (Assign(fontStyle_, style)) LayoutChanged();
}
void TextMesh::SetColor(const Color& color) {
  if (Assign(color_, color)) Changed();
}
void TextMesh::SetLineSpacing(float spacing) {
  if (Assign(lineSpacing_, spacing)) LayoutChanged();
}
void TextMesh::SetTabSize(int size) {
  if (Assign(tabSize_, size)) LayoutChanged();
}

float TextMesh::emSize() const {
  const int size = fontSize_ > 0 ? fontSize_ : Font::kDefaultSize;
  return static_cast<float>(size) * characterSize_ * kUnitsPerFontPixel;
}

void TextMesh::Awake() {
  if (!font_) {
    font_ = Fonts::Of(engine()).Default();
    ++layoutRevision_;
  }
  if (!node().GetComponent<MeshFilter>()) node().AddComponent<MeshFilter>();
  if (!node().GetComponent<MeshRenderer>()) node().AddComponent<MeshRenderer>();
  node().GetComponent<MeshFilter>()->SetMesh(mesh_.get());
  Changed();
}

void TextMesh::OnDestroy() {
  if (queued_) queuedOn_->CancelFrameEndWork(*this);
  queued_ = false;
}

void TextMesh::Changed() {
  if (queued_) return;
  queued_ = true;
  queuedOn_ = &engine();
  queuedOn_->QueueFrameEndWork(*this);
}

void TextMesh::LayoutChanged() {
  ++layoutRevision_;
  Changed();
}

void TextMesh::RunFrameEndWork() {
  queued_ = false;
  Rebuild();
}

void TextMesh::Rebuild() {
  Font* font = font_.get();
  if (font) {
    TextLayoutSettings settings;
    settings.emSize = emSize();
    settings.anchor = anchor_;
    settings.alignment = alignment_;
    settings.lineSpacing = lineSpacing_;
    settings.tabSize = tabSize_;
    settings.color = color_;
    LayOutText(text_, *font, fontStyle_, settings, geometry_);
  } else {
    geometry_.Clear();
  }
  // Triangles last: they are checked against the vertex count.
  mesh_->SetVertices(geometry_.vertices);
  mesh_->SetNormals(geometry_.normals);
  mesh_->SetUV(geometry_.uv);
  mesh_->SetColors(geometry_.colors);
  mesh_->SetTriangles(geometry_.triangles);
  // The quads reach past the ink to leave room for the halo; a text measures as its ink.
  mesh_->SetBounds(geometry_.ink);

  // The filter may have been given another mesh, or the renderer a material, in between.
  if (auto* filter = node().GetComponent<MeshFilter>(); filter && !filter->mesh()) filter->SetMesh(mesh_.get());
  if (auto* renderer = node().GetComponent<MeshRenderer>(); renderer && font) {
    Material* current = renderer->sharedMaterial();
    if (!current || current == appliedMaterial_.get()) {
      renderer->SetSharedMaterial(&font->material());
      appliedMaterial_ = &font->material();
    }
  }
}

}  // namespace vorn
